#pragma once
// Base of every object a database holds: a name entered in its database's
// name table, a place in the database's listable chain when its type is
// listable, the user data objects linked to it and the parent that owns it
// in a hierarchy.

#include <cstdint>

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PLinkHandler;
class PObject;
class PParser;

// One entry of a database's name table.
struct PNameEntry {
    PNameEntry* next;
    const char* name;
    PObject* object;
    std::uint32_t hash;
};

// A link of the database's listable chain: a type's sentinel (no object)
// or the link embedded in an object.
struct PListableLink {
    PListableLink* next;
    PObject* object;
};

struct PListableSentinel : PListableLink {
    int depth;
};

struct PUserDataNode {
    PUserDataNode* next;
    PObject* object;
};

class PObject : public PBase {
public:
    static PElement s_element;
    static PElement s_userDataElement;
    static unsigned s_objectIDAttributeIndex;
    static unsigned s_userDataObjectAttributeIndex;
    // The placeholder name of an object being loaded; never copied or freed.
    static const char s_objectBeingLoadedName[];

    PObject(PDatabase& database, const char* name);
    ~PObject() override;
    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;

    const PElement& getType() const override { return s_element; }

    // Null while the object has no name (a creator then destroys it).
    const char* getName() const { return m_name; }
    PDatabase& getDatabase() const { return *m_database; }
    PObject* getParent() const { return m_parent; }
    void setParent(PObject* parent) { m_parent = parent; }

    // 1 for null, 18 when the database's name table holds that name, 13
    // when it cannot be copied. The name table is not touched.
    PResult setNameInternal(const char* name);
    // Renames an object that may be in the name table: it leaves the table
    // and the listable chain and enters the table again under the new name.
    PResult setName(const char* name);

    // User data in list order; null at the end or for an object not in it.
    PObject* getUserData(const PElement& element) const;
    PObject* getFirstUserData() const;
    PObject* getNextUserData(const PObject& previous) const;
    // Appends a user-data link to `target` made through the handler.
    PResult addUserData(PObject& target, PLinkHandler& handler);
    // 19 when no user data links `target`.
    PResult removeUserData(PObject& target);

    // Reads the object's attributes, user data and content after the
    // parser reported its element; leaves the parser past the object's end.
    virtual PResult load(PParser& parser);
    // Writes the attributes, user data and content (not the element itself).
    virtual PResult saveContent(PParser& parser) const;

    // Copies the user-data links into the clone through the handler.
    PResult cloneContent(PObject& clone, PLinkHandler& handler) const;
    virtual PResult cloneHier(PObject* clone, PLinkHandler& handler) const;
    // Releases every user-data link.
    virtual void releaseLinks();
    // A copy in `target` (the object's own database when null) under a name
    // unique there; null with the result on failure.
    virtual PObject* clone(PDatabase* target, PLinkHandler& handler, PResult* result);
    PObject* clone(PDatabase* target, PResult* result);
    // Called once every link of the object is made.
    virtual PResult fullyLinked() { return PRESULT_OK; }

private:
    friend class PDatabase;

    PNameEntry m_nameEntry{};
    PListableLink m_listableLink{};
    PDatabase* m_database;
    PUserDataNode* m_userData = nullptr;
    char* m_name = nullptr;
    PObject* m_parent = nullptr;

    void freeName();
    PUserDataNode* appendUserDataNode();
};

}  // namespace ZNDX
