#pragma once
// The in-memory tree of a hardware-settings document (machine description,
// configuration, option presets, restriction rules), the cursor through
// which the game reads and changes it, and its XML form. Names are matched
// ignoring ASCII case over their first 31 characters; names and values are
// cut to 31 and 63 characters when stored.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoIAllocPool;
class VoXmlReader;
class VoXmlWriter;

namespace hardwareSettings {

// Equal ignoring ASCII case over the first 31 characters.
bool namesMatch(const char* a, const char* b);

class Attribute {
public:
    Attribute() = default;
    explicit Attribute(const char* name) : m_name(name ? name : "") {}
    virtual ~Attribute() = default;
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    const char* getName() const { return m_name.c_str(); }
    const char* getValue() const { return m_value.c_str(); }
    void setValue(const char* value) { m_value = value ? value : ""; }

private:
    VoStringStatic<32> m_name;
    VoStringStatic<64> m_value;
};

class Node {
public:
    Node(const char* name, VoIAllocPool& pool);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    VoIAllocPool& getPool() const { return *m_pool; }

    // Appends a child without looking for one; null when the pool refuses.
    Node* addNode(const char* name);
    Node* findNode(const char* name) const;
    // The first child of that name whose first attribute `attribute` has
    // the value `value`.
    Node* findNode(const char* name, const char* attribute, const char* value) const;
    Node* findOrAddNode(const char* name);

    Attribute* findAttribute(const char* name) const;
    // Null only when the pool refuses.
    Attribute* findOrAddAttribute(const char* name);
    const char* getAttribute(const char* name) const;
    bool getIntAttribute(const char* name, int& value) const;
    bool getUintAttribute(const char* name, unsigned& value) const;
    bool getFloatAttribute(const char* name, float& value) const;
    bool getBoolAttribute(const char* name, bool& value) const;
    void setIntAttribute(const char* name, int value);

    // Frees every attribute and child; the name stays.
    void clear();
    // Frees this node's attributes and children and takes the other's, with
    // its name; the other keeps none. Both must share the pool. VO_ENOMEM
    // leaves both as they were.
    VOerrno takeContent(Node& other);

    std::uint64_t getNumAttributes() const { return m_attributes.size(); }
    Attribute* getAttributeAt(std::uint64_t index) const { return m_attributes[index]; }
    std::uint64_t getNumChildren() const { return m_children.size(); }
    Node* getChildAt(std::uint64_t index) const { return m_children[index]; }
    // Moves the last child to `index`, the children from there on one up.
    void moveLastChildTo(std::uint64_t index) {
        for (std::uint64_t i = m_children.size(); i-- > index + 1 && i > 0;) {
            Node* swap = m_children[i];
            m_children[i] = m_children[i - 1];
            m_children[i - 1] = swap;
        }
    }

    VOerrno serialise(VoXmlWriter& writer) const;
    // Fills this node from the reader's current element and its content.
    VOerrno deserialiseChild(VoXmlReader& reader);

private:
    VoStringStatic<32> m_name;
    VoIAllocPool* m_pool;
    VoArray<Attribute*> m_attributes;
    VoArray<Node*> m_children;
};

// A cursor on one node it does not own; a null node makes it invalid and
// every getter false, every setter a no-op.
class NodeTrotter {
public:
    NodeTrotter() = default;
    explicit NodeTrotter(Node* node) : m_node(node) {}
    virtual ~NodeTrotter() = default;
    NodeTrotter(const NodeTrotter&) = default;
    NodeTrotter& operator=(const NodeTrotter&) = default;

    // Moves to the first child of that name; chains.
    NodeTrotter& get(const char* name);
    bool valid() const { return m_node != nullptr; }
    Node* getNode() const { return m_node; }

    bool getBool(const char* name, bool& value) const;
    bool getInt(const char* name, int& value) const;
    bool getUint(const char* name, unsigned& value) const;
    bool getFloat(const char* name, float& value) const;
    // The stored text, valid until the attribute changes or goes.
    bool getString(const char* name, const char*& value) const;
    void setBool(const char* name, bool value);
    void setInt(const char* name, int value);
    void setUint(const char* name, unsigned value);
    void setFloat(const char* name, float value);
    void setString(const char* name, const char* value);

private:
    Node* m_node = nullptr;
};

class Document {
public:
    Document(const char* rootName, std::uint32_t saveBufferSize)
        : m_rootName(rootName), m_saveBufferSize(saveBufferSize) {}
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Frees any tree; with a pool, starts an empty root.
    void init(VoIAllocPool* pool);
    void clear();
    // The reader's error for text that does not read; VO_ENXIO without root.
    VOerrno read(VoXmlReader& reader);
    VOerrno write(VoXmlWriter& writer);
    // The root element alone, for embedding in another document.
    VOerrno writeRootNode(VoXmlWriter& writer);
    NodeTrotter get(const char* name) const;

    Node* getRoot() const { return m_root; }
    VoIAllocPool* getPool() const { return m_pool; }
    // Takes the other document's tree into this root, which stays the same
    // object; the other is left with an empty root. Both must have the same
    // pool. A text can so be read aside and taken only once it has read
    // whole. VO_ENOMEM leaves both as they were.
    VOerrno take(Document& other);
    const char* getRootName() const { return m_rootName; }
    std::uint32_t getSaveBufferSize() const { return m_saveBufferSize; }

private:
    VoIAllocPool* m_pool = nullptr;
    Node* m_root = nullptr;
    const char* m_rootName;
    std::uint32_t m_saveBufferSize;
};

// The machine description: processor, system, adapter with the display
// modes of its first output and the multisampling modes it supports.
class Config;
class Options;

class Info : public Document {
public:
    Info() : Document("hardware_settings_info", 102400) {}

    // Fills the document; true (document untouched) when there is no device.
    bool generate();
    bool isDisplayModeSupported(unsigned width, unsigned height, unsigned rate) const;
    void findResolutionMatchingAspectRatio(unsigned width, unsigned height, float aspect, unsigned& rate,
                                           unsigned& outWidth, unsigned& outHeight) const;

    // Brings a configuration in line with this machine: display mode, then
    // multisampling.
    void restrict(Config& config, const Options& options) const;
    bool resolutionRestrictionRequired(const Node& configRoot) const;
    void restrictMultisampling(Config& config, const Node& configRoot, const Options& options) const;
};

// Named groups of settings merged into a configuration. A category holds
// "option" elements; an option holds fragments to merge and "ref" elements
// naming another option (with alternatives for Direct3D 11 machines).
class Options : public Document {
public:
    // References nested deeper than this are taken for a loop and dropped.
    static constexpr int kMaxReferenceDepth = 16;
    // Answers the Direct3D feature level the machine offers (0xB000 is 11_0).
    using FeatureLevelProbe = int (*)();

    Options() : Document("hardware_settings_options", 0) {}

    // The process-wide presets, created on first use.
    static Options& it();

    void apply(Document& document, const char* category, const char* option) const;
    // Merges the category's first child, giving every attribute named
    // exactly `attribute` the value `value`.
    void apply(Document& document, const char* category, const char* attribute, const char* value) const;
    static void applyNode(Node& target, const Node& source);

    // Replaces the probe; null restores the default, probeDeviceFeatureLevel.
    static void setFeatureLevelProbe(FeatureLevelProbe probe);
    // A Direct3D 11 device made on the default adapter for the question and
    // released at once: its feature level, 10_0 when none can be made.
    static int probeDeviceFeatureLevel();

private:
    void applyOption(Document& document, const char* category, const char* option, int depth) const;
};

// Rules that correct a document in place, optionally depending on facts of
// the machine description.
class Restrictions : public Document {
public:
    Restrictions() : Document("hardware_settings_restrictions", 4096) {}

    // `machineDescription` may be null: rules on it are then skipped.
    void restrict(Document& document, const Document* machineDescription) const;
};

}  // namespace hardwareSettings
}  // namespace vorn
