#include "base/Exceptions.h"

#include <cstring>

namespace {

std::string ArchiveText(CArchiveException::Cause cause) {
    switch (cause) {
        case CArchiveException::none: return "エラーはありません。";
        case CArchiveException::readOnly: return "読み込み専用のアーカイブに書き込もうとしました。";
        case CArchiveException::endOfFile: return "予期しないファイルの終わりに達しました。";
        case CArchiveException::writeOnly: return "書き込み専用のアーカイブから読み込もうとしました。";
        case CArchiveException::badIndex: return "ファイルの形式が正しくありません。";
        case CArchiveException::badClass: return "オブジェクトの種類が正しくありません。";
        case CArchiveException::badSchema: return "データのバージョンが正しくありません。";
        case CArchiveException::genericException: break;
    }
    return "アーカイブの読み書き中にエラーが発生しました。";
}

}  // namespace

CArchiveException::CArchiveException(Cause cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {
    m_strMessage = m_strFileName.empty() ? ArchiveText(cause)
                                         : m_strFileName + ": " + ArchiveText(cause);
}

CFileException::CFileException(std::string path, int errnoValue, std::string action)
    : m_strFileName(std::move(path)), m_lOsError(errnoValue) {
    m_strMessage = m_strFileName;
    if (!action.empty()) m_strMessage += " " + action;
    if (errnoValue != 0) {
        m_strMessage += m_strMessage.empty() ? "" : ": ";
        m_strMessage += std::strerror(errnoValue);
    }
}
