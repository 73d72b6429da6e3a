#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A growable byte container.
class NData {
public:
    NData() = default;
    NData(std::size_t size, const void* bytes = nullptr);  // zeros when bytes is null

    std::size_t GetSize() const { return mBytes.size(); }
    bool IsEmpty() const { return mBytes.empty(); }
    void SetSize(std::size_t size);  // new bytes are zero
    void Clear() { mBytes.clear(); }

    const std::uint8_t* GetData() const { return mBytes.data(); }
    std::uint8_t* GetData() { return mBytes.data(); }

    void SetData(std::size_t size, const void* bytes);
    void AppendData(std::size_t size, const void* bytes);
    void AppendData(const NData& other) { AppendData(other.GetSize(), other.GetData()); }

    bool operator==(const NData& other) const { return mBytes == other.mBytes; }
    bool operator!=(const NData& other) const { return mBytes != other.mBytes; }

private:
    std::vector<std::uint8_t> mBytes;
};
