// Loading a database from a stream and saving it.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/PTraversal.h"
#include "ZNDX/Core/PXMLParser.h"

namespace ZNDX {

PColladaLoaderRegister* PColladaLoaderRegister::s_registeredLoader = nullptr;

namespace {

constexpr unsigned kRecognitionSize = 2048;

enum class Form { Xml, Foreign, Binary, Raw };

const char* findText(const char* text, std::size_t length, const char* word) {
    const std::size_t wordLength = std::strlen(word);
    for (std::size_t i = 0; i + wordLength <= length; ++i)
        if (std::memcmp(text + i, word, wordLength) == 0) return text + i;
    return nullptr;
}

bool isXmlStart(const unsigned char* bytes, unsigned size) {
    if (size >= 5 && std::memcmp(bytes, "<?xml", 5) == 0) return true;
    return size >= 8 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF && std::memcmp(bytes + 3, "<?xml", 5) == 0;
}

// A growing stack of objects still to write; a set low bit marks the close
// of an object already opened.
class WriteStack {
public:
    ~WriteStack() { PFree(m_items); }
    bool push(const PObject* object, bool close) {
        if (m_count == m_capacity) {
            const std::size_t capacity = m_capacity ? m_capacity * 2 : 256;
            auto* grown = static_cast<std::uintptr_t*>(PMALLOC(sizeof(std::uintptr_t) * capacity));
            if (!grown) return false;
            if (m_count) std::memcpy(grown, m_items, sizeof(std::uintptr_t) * m_count);
            PFree(m_items);
            m_items = grown;
            m_capacity = capacity;
        }
        m_items[m_count++] = reinterpret_cast<std::uintptr_t>(object) | (close ? 1u : 0u);
        return true;
    }
    bool pop(const PObject*& object, bool& close) {
        if (!m_count) return false;
        const std::uintptr_t item = m_items[--m_count];
        object = reinterpret_cast<const PObject*>(item & ~std::uintptr_t(1));
        close = (item & 1) != 0;
        return true;
    }

private:
    std::uintptr_t* m_items = nullptr;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
};

// Children go on the stack in list order, so they are written last first:
// loading puts each child at the front of the list, which gives the list
// back as it was.
bool pushChildren(const PObject& object, WriteStack& stack) {
    if (!object.isType(PNode::s_element)) return true;
    for (const PNode* child : static_cast<const PNode&>(object).getChildren())
        if (!stack.push(child, false)) return false;
    return true;
}

// An object element with its content and, for nodes, its subtree; without
// recursion, so a deep chain of nodes costs no stack.
PResult writeObject(PParser& parser, const PObject& top) {
    WriteStack stack;
    if (!stack.push(&top, false)) return PRESULT_OUT_OF_MEMORY;
    const PObject* object = nullptr;
    bool close = false;
    while (stack.pop(object, close)) {
        PResult result;
        if (close) {
            result = parser.closeElement(object->getType());
        } else {
            result = parser.openElement(object->getType());
            if (result == PRESULT_OK) result = object->saveContent(parser);
            if (result == PRESULT_OK && (!stack.push(object, true) || !pushChildren(*object, stack)))
                result = PRESULT_OUT_OF_MEMORY;
        }
        if (result != PRESULT_OK) return result;
    }
    return PRESULT_OK;
}

// Scene roots first, in the order the database lists them, then the others
// by name: an order that does not depend on the name table's rows, so a
// saved file that is loaded and saved again comes out the same.
void sortForSaving(const PDatabase& database, PObject** objects, unsigned count) {
    unsigned roots = 0;
    for (PListNode* node = database.getSceneRoots().getHead(); node; node = node->next) ++roots;
    struct RootRank {
        const PObject* root;
        unsigned rank;
    };
    RootRank* ranks = roots ? static_cast<RootRank*>(PMALLOC(sizeof(RootRank) * roots)) : nullptr;
    if (ranks) {
        unsigned i = 0;
        for (PListNode* node = database.getSceneRoots().getHead(); node; node = node->next, ++i)
            ranks[i] = {static_cast<PSceneRootNode*>(node)->root, i};
        // A root listed twice keeps its first place.
        std::stable_sort(ranks, ranks + roots,
                         [](const RootRank& a, const RootRank& b) { return std::less<const PObject*>()(a.root, b.root); });
    }
    auto rankOf = [&](const PObject* object) -> unsigned {
        if (!ranks) return 0xFFFFFFFFu;
        const RootRank* found =
            std::lower_bound(ranks, ranks + roots, object,
                             [](const RootRank& a, const PObject* b) { return std::less<const PObject*>()(a.root, b); });
        return found != ranks + roots && found->root == object ? found->rank : 0xFFFFFFFFu;
    };
    std::sort(objects, objects + count, [&](const PObject* a, const PObject* b) {
        const unsigned ra = rankOf(a), rb = rankOf(b);
        if (ra != rb) return ra < rb;
        return std::strcmp(a->getName(), b->getName()) < 0;
    });
    PFree(ranks);
}

// The library types that top-level objects of a database fall under (the
// ancestor element whose parent is the object base): the save walks only
// those types instead of every registered one.
class LibraryTypesTraversal : public PDatabaseTraversal {
public:
    ~LibraryTypesTraversal() override { PFree(m_types); }
    bool callback(PObject& object) override {
        if (object.getParent()) return true;
        const PElement* type = &object.getType();
        while (type && type->getParent() != &PObject::s_element) type = type->getParent();
        if (!type || contains(type)) return true;
        if (m_count == m_capacity) {
            const unsigned capacity = m_capacity ? m_capacity * 2 : 16;
            auto* grown = static_cast<const PElement**>(PMALLOC(sizeof(PElement*) * capacity));
            if (!grown) {
                m_failed = true;
                return false;
            }
            if (m_count) std::memcpy(grown, m_types, sizeof(PElement*) * m_count);
            PFree(m_types);
            m_types = grown;
            m_capacity = capacity;
        }
        m_types[m_count++] = type;
        return true;
    }
    bool contains(const PElement* type) const {
        for (unsigned i = 0; i < m_count; ++i)
            if (m_types[i] == type) return true;
        return false;
    }
    bool failed() const { return m_failed; }

private:
    const PElement** m_types = nullptr;
    unsigned m_count = 0;
    unsigned m_capacity = 0;
    bool m_failed = false;
};

}  // namespace

PResult PDatabase::load(PStream& stream) {
    unsigned char head[kRecognitionSize + 1];
    unsigned available = 0;
    stream.peek(head, kRecognitionSize, &available);
    if (available < 8) return PRESULT_NO_DATA;

    Form form = Form::Raw;
    if (isXmlStart(head, available)) {
        head[available] = 0;
        const char* text = reinterpret_cast<const char*>(head);
        const char* zndx = findText(text, available, "ZNDX");
        const char* collada = findText(text, available, "COLLADA");
        if (!zndx && !collada) return PRESULT_FORMAT_ERROR;
        form = collada && (!zndx || collada < zndx) ? Form::Foreign : Form::Xml;
    } else if (std::memcmp(head, "ZNDX", 4) == 0) {
        form = Form::Binary;
    }

    if (form == Form::Foreign) {
        if (!PColladaLoaderRegister::s_registeredLoader) return PRESULT_UNSUPPORTED;
        for (PColladaLoaderRegister* loader = PColladaLoaderRegister::s_registeredLoader; loader; loader = loader->next)
            if (loader->loader && loader->loader(stream, *this) == PRESULT_OK) return PRESULT_OK;
        return PRESULT_FORMAT_ERROR;
    }
    if (form == Form::Raw) {
        unsigned size = 0;
        void* buffer = stream.parseToBuffer(&size, false);
        if (!buffer) return PRESULT_OUT_OF_MEMORY;
        const PElement::CreateFn create = PBinaryObject::s_element.getCreateFunction();
        PObject* object = create ? create(*this, "object") : nullptr;
        if (!object || !object->getName() || postCreateObject(*object) != PRESULT_OK) {
            delete object;
            PFree(buffer);
            return PRESULT_OUT_OF_MEMORY;
        }
        static_cast<PBinaryObject*>(object)->setData(buffer, size, true);
        return PRESULT_OK;
    }

    PParser* parser = form == Form::Xml ? static_cast<PParser*>(new PXMLParser(stream, *this))
                                        : static_cast<PParser*>(new PBinaryParser(stream, *this));
    if (!parser) return PRESULT_OUT_OF_MEMORY;
    PResult result = parser->checkFormat();
    while (result == PRESULT_OK && parser->processTag(false)) {
        const PElement* element = parser->getCurrentElement();
        if (!element) {
            result = PRESULT_FORMAT_ERROR;
            break;
        }
        const PElement::CreateFn create = element->getCreateFunction();
        if (!create) continue;
        PObject* object = create(*this, PObject::s_objectBeingLoadedName);
        if (!object) continue;
        if (!object->getName()) {
            delete object;
            continue;
        }
        const PResult loaded = object->load(*parser);
        postCreateObject(*object);
        if (loaded != PRESULT_OK) {
            delete object;
            if (loaded == PRESULT_DISCARD_OBJECT) continue;
            // Damage the parser met explains the object's failure best.
            result = parser->getError() != PRESULT_OK ? parser->getError() : loaded;
            break;
        }
        if (object->isType(PRootNode::s_element)) addSceneRoot(static_cast<const PRootNode&>(*object));
    }
    // A tree that ends before its lengths say is a cut file, not the end.
    if (result == PRESULT_OK) result = parser->getError();
    delete parser;
    if (result != PRESULT_OK) return result;

    unsigned remaining = 0;
    getRemainingLinkCount(remaining);
    if (remaining != 0) return PRESULT_OK;
    bool fullyLinked = true;
    PDatabase* self = this;
    if (PLinkResolver::processDependendencies(self, 0, &PLinkResolver::fullyLinkedCheckDatabaseCallback, &fullyLinked,
                                              false) != PRESULT_OK ||
        !fullyLinked)
        return PRESULT_OK;
    PResult linked = PRESULT_OK;
    self = this;
    PLinkResolver::processDependants(self, 0, &PLinkResolver::fullyLinkedDatabaseCallback, &linked, false);
    return linked;
}

PResult PDatabase::save(PStream& stream, bool binary) {
    PParser* parser = binary ? static_cast<PParser*>(new PBinaryParser(stream, *this))
                             : static_cast<PParser*>(new PXMLParser(stream, *this));
    if (!parser) return PRESULT_OUT_OF_MEMORY;
    PResult result = parser->getStatus();
    LibraryTypesTraversal present;
    present.traverse(*this);
    if (present.failed()) result = PRESULT_OUT_OF_MEMORY;
    // The binary form measures in a first pass; the text form has one.
    for (int measuring = binary ? 1 : 0; measuring >= 0 && result == PRESULT_OK; --measuring) {
        result = parser->openOutput(measuring);
        if (result == PRESULT_OK) result = parser->openElement(s_element);
        for (const PElement* type = PElement::s_first; type && result == PRESULT_OK; type = type->getNext()) {
            if (type->getParent() != &PObject::s_element || !type->getName() || !present.contains(type)) continue;
            PDatabaseSaveByTypeTraversal traversal(*parser, type);
            traversal.traverse(*this);
            result = traversal.getResult();
            if (result != PRESULT_OK || !traversal.isLibraryOpened()) continue;
            PObject** objects = const_cast<PObject**>(traversal.getObjects());
            sortForSaving(*this, objects, traversal.getObjectCount());
            for (unsigned i = 0; i < traversal.getObjectCount() && result == PRESULT_OK; ++i)
                result = writeObject(*parser, *objects[i]);
            if (result == PRESULT_OK) result = parser->closeElement(s_libraryElement);
        }
        if (result == PRESULT_OK) result = parser->closeElement(s_element);
        if (result == PRESULT_OK) result = parser->closeOutput();
    }
    delete parser;
    return result;
}

}  // namespace ZNDX
