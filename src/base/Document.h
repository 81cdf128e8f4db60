#pragma once
// Base of the editor's documents: just the modified flag.

class CDocument {
public:
    virtual ~CDocument() = default;
    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

private:
    bool m_bModified = false;
};
