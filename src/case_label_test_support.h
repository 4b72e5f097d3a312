// Names each case of a table test after its label, so that test names, --gtest_filter and a
// failure say which case it is: the last argument of INSTANTIATE_TEST_SUITE_P, for any case type
// with a `label`. Shared by the unit tests and the tool tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline constexpr auto case_label = [](const auto& param_info) -> std::string {
    return param_info.param.label;
};
