#pragma once
// An object that holds one block of bytes: a file's "BINARYOBJECT"
// element, or the whole of a stream that is in no scene-graph form.

#include "ZNDX/Core/PObject.h"

namespace ZNDX {

class PBinaryObject : public PObject {
public:
    static PElement s_element;
    static PElement s_binaryDataElement;
    static unsigned s_binaryDataSizeAttributeIndex;

    PBinaryObject(PDatabase& database, const char* name);
    ~PBinaryObject() override;

    const PElement& getType() const override { return s_element; }

    // 6 without a usable "binaryDataSize" or "BINARYDATA"; 17 for a size
    // the element cannot hold; 13 when the bytes cannot be held.
    PResult load(PParser& parser) override;
    PResult saveContent(PParser& parser) const override;
    PResult cloneHier(PObject* clone, PLinkHandler& handler) const override;

    const void* getData() const { return m_data; }
    void* getData() { return m_data; }
    unsigned getDataSize() const { return m_size; }
    // Replaces the bytes; owned data is freed with PFree when replaced or
    // when the object ends.
    void setData(void* data, unsigned size, bool owned);

private:
    void* m_data = nullptr;
    unsigned m_size = 0;
    bool m_owned = false;

    void freeData();
};

}  // namespace ZNDX
