#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

// A path in the temporary folder that no other test writes: ctest runs tests side by side, and
// two tests of one fixture would otherwise share (and remove) each other's file.
inline std::string UniqueTempPath(const std::string& name) {
    std::string test = "test";
    if (const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (c == '/') c = '_';
    return testing::TempDir() + test + "." + std::to_string(getpid()) + "." + name;
}
