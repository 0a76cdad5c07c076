// The exception classes of the class library that the system's code raises and catches.
#pragma once

#include <stdexcept>
#include <string>

// Base of every error the system raises on purpose. Message is 8-bit (Windows-1251) text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Silent exception: ends an operation without a message box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// "List index out of bounds (%d)" and other list errors.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Sorted lists that refuse duplicates: "String list does not allow duplicates".
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// Component naming: "A component named %s already exists", "'%s' is not a valid component name".
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A virtual operation that the object's class leaves abstract: "Abstract Error".
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// "Cannot open file \"%s\". %s" / "Cannot create file \"%s\". %s"
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// "Invalid variant operation": an operand is Unassigned, or the operation has no meaning for the kinds.
class EVariantInvalidOpError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// "Could not convert variant of type (%s) into type (%s)".
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// Floating-point faults: "Invalid floating point operation", "Floating point division by zero",
// "Floating point overflow".
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
public:
    using EMathError::EMathError;
};

class EZeroDivide : public EMathError {
public:
    using EMathError::EMathError;
};

class EOverflow : public EMathError {
public:
    using EMathError::EMathError;
};

// Integer faults: "Division by zero".
class EIntError : public Exception {
public:
    using Exception::Exception;
};

class EDivByZero : public EIntError {
public:
    using EIntError::EIntError;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// Raises EAbort: ends the current operation quietly.
[[noreturn]] inline void Abort() { throw EAbort(); }
