/*
 * Builds the user's text for archive and file faults while the exception is constructed, from the
 * cause or errno value and the file name. Later changes to the public fields do not alter the
 * message.
 */
#include "base/Exceptions.h"

#include <cstring>

#include "base/Translate.h"

namespace {

std::string ArchiveText(CArchiveException::Cause cause) {
    switch (cause) {
        case CArchiveException::none:
            return Tr("No error.");
        case CArchiveException::readOnly:
            return Tr("Tried to write to an archive that is open for reading.");
        case CArchiveException::endOfFile:
            return Tr("The file ended unexpectedly.");
        case CArchiveException::writeOnly:
            return Tr("Tried to read from an archive that is open for writing.");
        case CArchiveException::badIndex:
            return Tr("The file's format is not valid.");
        case CArchiveException::badClass:
            return Tr("The object is of the wrong kind.");
        case CArchiveException::badSchema:
            return Tr("The data's version is not valid.");
        case CArchiveException::genericException:
            // Shares the closing text with any value outside the enumerators.
            break;
    }
    return Tr("An error occurred while reading or writing an archive.");
}

}  // namespace

CArchiveException::CArchiveException(Cause cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {
    // The parameter has been moved from by now, so the text is built from the member.
    m_strMessage =
        m_strFileName.empty() ? ArchiveText(cause) : m_strFileName + ": " + ArchiveText(cause);
}

CFileException::CFileException(std::string path, int errnoValue, std::string action)
    : m_strFileName(std::move(path)), m_lOsError(errnoValue) {
    // Path "a.dat", action "cannot open" and ENOENT give "a.dat cannot open: " and the system's
    // text; with errno 0 the message ends after the action.
    m_strMessage = m_strFileName;
    if (!action.empty()) m_strMessage += " " + action;
    if (errnoValue != 0) {
        m_strMessage += m_strMessage.empty() ? "" : ": ";
        m_strMessage += std::strerror(errnoValue);
    }
}
