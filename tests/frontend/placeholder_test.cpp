#include <gtest/gtest.h>
// PLACEHOLDER: removed when the front end's tests arrive.
TEST(Placeholder, Builds) { SUCCEED(); }
