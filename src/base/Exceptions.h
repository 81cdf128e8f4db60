#pragma once
// The exception family of file and archive faults. They are caught where a load is
// started and shown to the user with their own message.

#include <exception>
#include <string>

class CException : public std::exception {
public:
    CException() = default;
    explicit CException(std::string message) : m_strMessage(std::move(message)) {}
    ~CException() override = default;

    // The text shown to the user; may be empty.
    virtual std::string GetErrorMessage() const { return m_strMessage; }
    const char* what() const noexcept override { return m_strMessage.c_str(); }

protected:
    std::string m_strMessage;
};

class CArchiveException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(Cause cause, std::string fileName = {});

    Cause m_cause;
    std::string m_strFileName;
};

class CFileException : public CException {
public:
    // errnoValue is the system's reason (an errno value); 0 when there is none. action is the
    // sentence that follows the path, such as "を開けません".
    CFileException(std::string path, int errnoValue, std::string action = {});

    std::string m_strFileName;
    int m_lOsError;
};

// A damaged stage-set package. Its message is empty by design: the caller's own text says it all.
class CPackageException : public CException {
public:
    CPackageException() = default;
};
