#pragma once
// The table interface shared by schema tables and dynamic tables. Rows are
// pointers to their first value.
// No lock: reads from several threads are safe only while nothing changes the
// database.

namespace vorn::database {

class Field;

class VoIDatabaseTable {
public:
    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

    virtual ~VoIDatabaseTable() = default;

    virtual const Field* getFieldByName(const char* name) const = 0;
    // Null when the index is not below the field count.
    virtual const Field* getField(unsigned long index) const = 0;
    // kNoIndex when no field matches.
    virtual unsigned int getFieldIndex(const char* name) const = 0;
    virtual unsigned int getFieldIndex(const Field* field) const = 0;
    virtual const unsigned char* getItemById(int id) const = 0;
    virtual const unsigned char* getItemAtIndex(unsigned long index) const = 0;
    virtual const char* getName() const = 0;
    virtual bool isStatic() const = 0;
    virtual unsigned long estimateRowCount() const = 0;
    virtual unsigned long getNumItems() const = 0;
};

}  // namespace vorn::database
