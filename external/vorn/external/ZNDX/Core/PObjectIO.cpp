#include <cstring>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PObject.h"
#include "ZNDX/Core/PParser.h"

namespace ZNDX {

PResult PObject::load(PParser& parser) {
    const char* name = nullptr;
    PResult result;
    if (parser.getString(s_objectIDAttributeIndex, name)) {
        result = setName(name);
    } else {
        PDatabaseUniqueNameHelper unique(*m_database, "unnamedObject");
        result = setName(unique.get());
    }
    if (result != PRESULT_OK) return result;
    parser.processTag(true);
    while (parser.getCurrentElement() == &s_userDataElement) {
        const char* text = nullptr;
        if (!parser.getString(s_userDataObjectAttributeIndex, text)) return PRESULT_FORMAT_ERROR;
        PUserDataNode* node = appendUserDataNode();
        if (!node) return PRESULT_OUT_OF_MEMORY;
        result = PLinkResolver::addLinkRequest(this, text, PLinkProxy<PObject>(&node->object));
        if (result != PRESULT_OK) return result;
        parser.processTag(true);
        parser.processTag(true);
    }
    return PRESULT_OK;
}

PResult PObject::saveContent(PParser& parser) const {
    PResult result = parser.putString(s_objectIDAttributeIndex, m_name);
    for (PUserDataNode* node = m_userData; node && result == PRESULT_OK; node = node->next) {
        result = parser.openElement(s_userDataElement);
        const PLinkProxy<PObject> proxy(&node->object);
        char probe[1];
        // A link to nothing that waits for nothing (an empty text in the
        // file) is written as it was read, not refused.
        if (result == PRESULT_OK && !node->object &&
            PLinkResolver::getLinkString(probe, sizeof probe, proxy) == PRESULT_NOT_FOUND)
            result = parser.putString(s_userDataObjectAttributeIndex, "");
        else if (result == PRESULT_OK)
            result = parser.putAttributeFn(int(s_userDataObjectAttributeIndex), PAttribute::PATTRIBUTE_LINK, proxy);
        if (result == PRESULT_OK) result = parser.closeElement();
    }
    return result;
}

}  // namespace ZNDX
