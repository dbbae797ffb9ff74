// A value or an error text: how every fallible boundary in Zoralt reports.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zoralt {

/// The error text of a failed operation, worded for the user (it may reach the page verbatim).
struct Error {
    std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

/// Either a value of T or an Error. Construct from a T for success, from fail(...) for failure.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(m_state).text; }

private:
    std::variant<T, Error> m_state;
};

/// Success without a value.
struct Done {};
using Status = Result<Done>;

inline Status ok_status() { return Done{}; }

}  // namespace zoralt
