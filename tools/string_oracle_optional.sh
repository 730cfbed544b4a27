#!/bin/sh
# The string-literal oracle tests of the decoders CI does not install (PHP,
# Ruby, R); each one that is absent is skipped. Also run by CTest under the
# label "oracle": ctest -L oracle
set -e
build=${VTQ_TEST_BUILD_DIR:-build/test}
VTQ_ORACLE_OPTIONAL=1 "$build/tests/data/test_data" --gtest_filter='StringStyleOptionalOracle.*' "$@"
