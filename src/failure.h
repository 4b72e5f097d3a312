// binconv: a failure as a value: what failed, the name the user gave for it, and why. Every step
// that can fail returns one instead of reporting it; only the program's top (binconv's run,
// binconv-batch's loop) reports it and chooses the exit status.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

struct failure {
    std::string what;   // what the tool could not do: "cannot open in-file"
    std::string name;   // the name as the user gave it; empty when there is none to show
    std::string reason; // why: the system's text, or the tool's own
};

// A step's value, or the failure that stopped it.
template <typename T> class [[nodiscard]] outcome {
public:
    outcome(T value) : held_(std::move(value)) {}
    outcome(failure fault) : held_(std::move(fault)) {}

    explicit operator bool() const { return held_.index() == 0; }
    [[nodiscard]] T& value() { return std::get<0>(held_); }
    [[nodiscard]] const T& value() const { return std::get<0>(held_); }
    [[nodiscard]] const failure& fault() const { return std::get<1>(held_); }

private:
    std::variant<T, failure> held_;
};

// A step that gives nothing back but may fail.
template <> class [[nodiscard]] outcome<void> {
public:
    outcome() = default;
    outcome(failure fault) : fault_(std::move(fault)) {}

    explicit operator bool() const { return !fault_; }
    [[nodiscard]] const failure& fault() const { return *fault_; }

private:
    std::optional<failure> fault_;
};
