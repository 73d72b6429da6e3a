#pragma once
// Base of every object a database holds. Each class has one element: its
// type name, its parent class's element and the function that creates an
// object of it in a database.

#include <string>

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PObject;

struct PElement {
    const char* name;
    const PElement* parent;
    PObject* (*create)(PDatabase& database, const char* name);

    // True when this element is `other` or derives from it.
    bool isA(const PElement& other) const {
        for (const PElement* element = this; element; element = element->parent)
            if (element == &other) return true;
        return false;
    }
};

class PObject {
public:
    static const PElement s_element;

    PObject(PDatabase& database, const char* name);
    virtual const PElement& getType() const { return s_element; }
    bool isType(const PElement& element) const { return getType().isA(element); }
    virtual ~PObject();
    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;

    const char* getName() const { return m_name.c_str(); }
    PDatabase& getDatabase() const { return *m_database; }
    PObject* getParent() const { return m_parent; }
    void setParent(PObject* parent) { m_parent = parent; }

private:
    PDatabase* m_database;
    std::string m_name;
    PObject* m_parent = nullptr;
};

// The create function of a class's element.
template <class T>
PObject* createInstance(PDatabase& database, const char* name) {
    return new T(database, name);
}

}  // namespace ZNDX
