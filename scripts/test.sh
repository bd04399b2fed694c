#!/bin/sh
# Installs what the default test suite needs (scripts/setup.sh default roms),
# then builds the three programs and runs every test (the default preset).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh default roms
cmake --workflow --preset default
