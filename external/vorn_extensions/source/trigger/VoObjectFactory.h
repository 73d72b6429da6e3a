#pragma once
// Creates engine objects of a product base class by class name, through
// creators bound once per concrete class.

#include <cstdint>
#include <cstring>
#include <new>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoPair.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

template <class Product, class Params>
class VoObjectFactoryCreator {
public:
    virtual ~VoObjectFactoryCreator() = default;
    // A new product from `pool`, or null.
    virtual Product* create(VoIAllocPool& pool, Params& params) const = 0;
};

template <class Concrete, class Product, class Params>
class VoTemplatedCreator : public VoObjectFactoryCreator<Product, Params> {
public:
    Product* create(VoIAllocPool& pool, Params& params) const override {
        void* memory = pool.allocate(sizeof(Concrete), alignof(Concrete));
        if (!memory) return nullptr;
        try {
            return new (memory) Concrete(params);
        } catch (...) {
            pool.deallocate(memory);
            throw;
        }
    }
};

template <class Product, class Params>
class VoObjectFactory {
public:
    using Creator = VoObjectFactoryCreator<Product, Params>;
    using Binding = VoPair<const char*, Creator*>;

    explicit VoObjectFactory(VoIAllocPool& factoryPool) : pool(&factoryPool), creators(factoryPool) {}
    virtual ~VoObjectFactory() {
        for (Binding& binding : creators) {
            binding.second->~Creator();
            pool->deallocate(binding.second);
        }
    }
    VoObjectFactory(const VoObjectFactory&) = delete;
    VoObjectFactory& operator=(const VoObjectFactory&) = delete;

    // The name is kept as given and must outlive the factory.
    // VO_EDOOFUS for no name, VO_EEXIST when bound already, VO_ENOMEM.
    template <class Concrete>
    VOerrno bind(const char* name) {
        if (!name || !*name) return voErrnoSilent(VO_EDOOFUS);
        const std::uint64_t index = lowerBound(name);
        if (index < creators.size() && std::strcmp(creators[index].first, name) == 0) return VO_EEXIST;
        using Made = VoTemplatedCreator<Concrete, Product, Params>;
        void* memory = pool->allocate(sizeof(Made), alignof(Made));
        if (!memory) return voErrnoSilent(VO_ENOMEM);
        Creator* creator = new (memory) Made();
        if (creators.insert(index, Binding{name, creator}) != VO_EOK) {
            creator->~Creator();
            pool->deallocate(memory);
            return voErrnoSilent(VO_ENOMEM);
        }
        return VO_EOK;
    }

    // Null on failure, with the code in `error` (0 on success) and recorded:
    // VO_EDOOFUS no name, VO_ENOATTR unknown name, VO_ENOMEM no product.
    Product* create(const char* name, Params& params, VOerrno* error = nullptr) const {
        VOerrno code = VO_EOK;
        Product* product = nullptr;
        if (!name || !*name) {
            code = VO_EDOOFUS;
        } else {
            const std::uint64_t index = lowerBound(name);
            if (index >= creators.size() || std::strcmp(creators[index].first, name) != 0) {
                code = VO_ENOATTR;
            } else if (!creators[index].second) {
                code = VO_EDOOFUS;
            } else {
                product = creators[index].second->create(*pool, params);
                if (!product) code = VO_ENOMEM;
            }
        }
        if (code != VO_EOK) voErrnoSilent(code);
        if (error) *error = code;
        return product;
    }

    bool isBound(const char* name) const {
        if (!name) return false;
        const std::uint64_t index = lowerBound(name);
        return index < creators.size() && std::strcmp(creators[index].first, name) == 0;
    }
    std::uint64_t getCount() const { return creators.size(); }
    const char* getName(std::uint64_t index) const { return creators[index].first; }
    VoIAllocPool& getPool() const { return *pool; }

private:
    // Names are kept in descending strcmp order: the first entry whose name
    // is not greater than `name`.
    std::uint64_t lowerBound(const char* name) const {
        std::uint64_t low = 0, high = creators.size();
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (std::strcmp(creators[middle].first, name) > 0) low = middle + 1;
            else high = middle;
        }
        return low;
    }

    VoIAllocPool* pool;
    VoArray<Binding> creators;
};

}  // namespace vorn
