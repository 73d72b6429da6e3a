#pragma once
// A schema table: fields built from the schema document and rows held in a
// list of layers (the main rows, then extension layers by ascending id).
// Changed only through its database, under the same rule: no lock.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "database/Field.h"
#include "database/VoIDatabaseTable.h"

namespace vorn {
class VoXmlTreeIterator;
class VoSerialiseBuffer;
}  // namespace vorn

namespace vorn::database {

class Database;

class Table : public VoIDatabaseTable {
public:
    static constexpr unsigned kNameCapacity = 32;
    static constexpr std::uint16_t kRowTag = 0x2A2D;
    static constexpr unsigned kRowHeaderSize = 4;
    static const char s_idFieldName[];

    enum DuplicateBehaviour { Add = 0, Replace = 1 };

    // One run of consecutive rows inside a data block.
    struct Layer {
        unsigned char* start;  // header of the first row
        std::uint64_t size;    // stride x rows when made
        std::uint32_t id;      // 0 for the main rows, else the extension id
        std::uint32_t extension;
        Layer* next;
        std::uint32_t count;

        // Rows of this layer and of every layer after it.
        std::uint32_t getNumItemsInTotal() const;
    };

    struct GenericValue {
        const Field* field = nullptr;
        const void* value = nullptr;
    };

    struct Filter {
        const Field* field;
        const void* value;
        bool equal;
    };

    class Iterator {
    public:
        static constexpr unsigned kMaxFilters = 3;
        static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

        explicit Iterator(const Table& table);
        virtual ~Iterator() = default;
        Iterator(const Iterator&) = default;
        Iterator& operator=(const Iterator&) = default;

        bool addFilter(const char* field, const void* value, bool equal);
        bool addFilter(const Field* field, const void* value, bool equal);
        // With a field: addFilter. Without one: the next row after the
        // current one that passes the filters already set.
        bool initialise(const char* field, const void* value, bool equal);
        bool initialise(const Field* field, const void* value, bool equal);

        const unsigned char* operator*() const;
        Iterator& operator++();
        void reset();
        unsigned long count();
        virtual bool checkFilters(unsigned long rowIndex);
        void patchUpValuePointers();

        bool isValid() const { return m_valid; }
        std::uint32_t getCurrentIndex() const { return m_current; }
        unsigned getFilterCount() const { return m_filterCount; }

    protected:
        // The first accepted row at or after `from`, or kNone.
        std::uint32_t scanFrom(unsigned long from);
        // The row count to scan up to.
        virtual unsigned long scanEnd() const;

        const Table* m_table;
        std::uint32_t m_current = kNone;
        Filter m_filters[kMaxFilters];
        unsigned m_filterCapacity = kMaxFilters;
        unsigned m_filterCount = 0;
        std::uint32_t m_firstMatch = kNone;
        bool m_valid = false;
    };

    // Rows of one layer only: row indexes in [begin, end).
    class LayerIterator : public Iterator {
    public:
        LayerIterator(const Table& table, std::uint64_t begin, std::uint64_t end);
        bool checkFilters(unsigned long rowIndex) override;
        std::uint64_t getBegin() const { return m_begin; }
        std::uint64_t getEnd() const { return m_end; }

    private:
        friend class Table;
        unsigned long scanEnd() const override;
        std::uint64_t m_begin;
        std::uint64_t m_end;
    };

    Table(VoIAllocPool& pool, const VoXmlTreeIterator& element);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // VoIDatabaseTable
    const Field* getFieldByName(const char* name) const override;
    const Field* getField(unsigned long index) const override;
    unsigned int getFieldIndex(const char* name) const override;
    unsigned int getFieldIndex(const Field* field) const override;
    const unsigned char* getItemById(int id) const override;
    const unsigned char* getItemAtIndex(unsigned long index) const override;
    const char* getName() const override { return m_name; }
    bool isStatic() const override { return true; }
    unsigned long estimateRowCount() const override { return getNumItems(); }
    unsigned long getNumItems() const override;

    const Field* getField(const char* name) const { return getField(getFieldIndex(name)); }
    std::uint32_t getFieldCount() const { return m_fieldCount; }
    std::uint32_t getStride() const { return m_stride; }
    const Layer* getFirstLayer() const { return m_firstLayer; }
    Database* getDatabase() const { return m_database; }
    std::uint32_t getTableIndex() const { return m_tableIndex; }

    bool isItemValid(const unsigned char* row) const;
    // The field is one of this table's own.
    bool ownsField(const Field* field) const;
    bool getLayerId(const unsigned char* row, unsigned int& id) const;
    bool isItemInMainDatabase(const unsigned char* row) const;

    // Typed reads; the output is written only on success.
    VOerrno getValue(bool& out, const unsigned char* row, const char* field) const;
    VOerrno getValue(int& out, const unsigned char* row, const char* field) const;
    VOerrno getValue(float& out, const unsigned char* row, const char* field) const;
    VOerrno getValue(const char** out, const unsigned char* row, const char* field) const;
    VOerrno getValue(bool& out, const unsigned char* row, const Field* field) const;
    VOerrno getValue(int& out, const unsigned char* row, const Field* field) const;
    VOerrno getValue(float& out, const unsigned char* row, const Field* field) const;
    VOerrno getValue(const char** out, const unsigned char* row, const Field* field) const;
    // No type check: a string field gives its text, others their bytes.
    VOerrno getValue(GenericValue& value, const unsigned char* row, const Field* field) const;

    VOerrno setValue(const unsigned char* row, const char* field, const void* value);

    const unsigned char* getForeignItem(const unsigned char* row, const char* field) const;
    LayerIterator getLayerIterator(unsigned int layerId, const char* field, const void* value) const;

    // Population (XML and binary).
    VOerrno populate(Database* database, VoSerialiseBuffer& buffer, VoXmlTreeIterator& root);
    VOerrno populate(Database* database, VoSerialiseBuffer& buffer);

    // Patches and extensions.
    VOerrno patch(VoXmlTreeIterator& root, unsigned long extensionLimit);
    VOerrno patch(VoSerialiseBuffer& buffer, unsigned long extensionLimit, unsigned long stringBase);
    VOerrno addExtension(VoXmlTreeIterator& root, VoSerialiseBuffer& buffer, unsigned int extensionId,
                         DuplicateBehaviour behaviour);
    VOerrno addExtension(VoSerialiseBuffer& buffer, unsigned int extensionId, unsigned long stringBase);
    void collapseExtensions();

    // Row elements of the document named like this table that become new
    // rows (with Replace, those whose id no row holds yet).
    std::uint32_t countNewRows(VoXmlTreeIterator& root, DuplicateBehaviour behaviour) const;
    // Unlinks and frees the layer of that id whose rows lie inside the block.
    void removeLayer(unsigned int id, const unsigned char* block, std::uint64_t size);
    // Frees every layer record.
    void freeLayers();

private:
    void beginPopulation(Database* database);
    template <class T>
    VOerrno getTyped(T& out, const unsigned char* row, const Field* field, Field::Type type) const;
    template <class T>
    VOerrno getTypedByName(T& out, const unsigned char* row, const char* name, Field::Type type) const;
    Layer* newLayer(unsigned char* start, std::uint32_t count, std::uint32_t id, std::uint32_t extension);
    // Where an extension layer of that id goes: the layer it follows, or null
    // with VO_EDOOFUS (reported) when the table has no layer or the id exists.
    VOerrno findInsertionPoint(unsigned int extensionId, Layer*& after) const;
    // Links a filled extension layer in after `after`, or gives it back when
    // filling failed or it holds no rows; returns `result`.
    VOerrno settleExtension(Layer* layer, Layer* after, VOerrno result);
    // The layer holding the row, or null.
    const Layer* layerOf(const unsigned char* row) const;
    std::uint32_t rowsBefore(const Layer* layer) const;

    VoIAllocPool& m_pool;
    char m_name[kNameCapacity];
    std::uint32_t m_fieldCount = 0;
    Field* m_fields = nullptr;
    std::uint32_t m_stride = kRowHeaderSize;
    Layer* m_firstLayer = nullptr;
    Database* m_database = nullptr;
    std::uint32_t m_tableIndex = 0;
};

}  // namespace vorn::database
