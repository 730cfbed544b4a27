#pragma once
// The headers nearly every test batch includes, compiled once for all test
// programs (vtq_test_headers in cmake/VtqHelpers.cmake): GoogleTest and the
// standard library; precompiled_qt.h adds Qt Widgets and QTest for the Qt
// tests. Only the system's headers belong here: a change to one of them
// rebuilds every test, and the project's own headers change often.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>
