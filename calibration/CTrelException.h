// CTrelException: how a calibration routine hands its error number to the
// method export. The routine that throws it has already recorded the number
// (with its parameters) in the call's message list; only the solvers' 20004
// is recorded by the export alone.
#pragma once
#include <exception>

class CTrelException : public std::exception {
public:
    explicit CTrelException(int number) noexcept : number(number) {}
    CTrelException(const CTrelException& other) noexcept = default;
    CTrelException& operator=(const CTrelException& other) noexcept = default;
    ~CTrelException() override;

    int Number() const noexcept { return number; }

    // The calibration message number, 20000 to 20005. what() stays the base's
    // text: the exception carries no text of its own.
    int number;
};
