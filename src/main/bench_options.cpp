// PLACEHOLDER: the bench program's options.
