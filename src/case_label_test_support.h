// A case of a table test is known by its label: the test's name (case_label, the last argument of
// INSTANTIATE_TEST_SUITE_P) and the parameter that a failure prints (PrintTo) are its label, for
// any case type with a `label`. Shared by the unit tests and the tool tests. A file whose cases
// sit in an unnamed namespace says `using ::PrintTo;` there, so that GoogleTest finds it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline constexpr auto case_label = [](const auto& param_info) -> std::string {
    return param_info.param.label;
};

// Chosen over GoogleTest's own printer, which would print the case's bytes, as the more
// constrained of the two.
template <typename Case>
requires requires(const Case& c)
{
    c.label;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}
