// What a reader of files and texts gives back: the value read, or why there is none.
//
// Every reader of the core (the profile file, its JSON form) answers in this one shape: the
// value, or a ReadProblem that says which problem in the reader's own terms (`kind`, an enum),
// where in the input when the reader can tell (`place`), and a message a person can read. A
// reader fills a fresh value and hands it over only when everything was good, so there is never
// half a value; and nothing is thrown.
//
//   const ProfileFileOutcome<ProfileContent> content = parseProfileImage(image);
//   if (!content) return fail(content.problem().text());
//   use(*content);
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavrix {

template <typename Kind> struct ReadProblem {
    Kind kind{};
    // Where in the input ("/tables/0/keys/3", "line 2, column 5"); empty when the kind says it.
    std::string place;
    std::string message;

    std::string text() const { return place.empty() ? message : place + ": " + message; }
};

template <typename T, typename Kind> class ReadOutcome {
public:
    ReadOutcome(T value) : value_(std::move(value)) {}
    ReadOutcome(ReadProblem<Kind> problem) : problem_(std::move(problem)) {}

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Why there is no value; the default problem (kind{}, no message) when there is one.
    const ReadProblem<Kind>& problem() const { return problem_; }

private:
    std::optional<T> value_;
    ReadProblem<Kind> problem_;
};

// For a reader whose good outcome is only that it worked (a load into a store).
template <typename Kind> class ReadOutcome<void, Kind> {
public:
    ReadOutcome() = default;
    ReadOutcome(ReadProblem<Kind> problem) : ok_(false), problem_(std::move(problem)) {}

    explicit operator bool() const { return ok_; }
    const ReadProblem<Kind>& problem() const { return problem_; }

private:
    bool ok_ = true;
    ReadProblem<Kind> problem_;
};

} // namespace tavrix
