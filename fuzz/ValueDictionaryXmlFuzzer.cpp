// Feeds arbitrary documents to the value dictionary's xml forms: the first
// byte picks the pull reader (bit 0 clear; bit 1 sets its record stack to
// 4096 or 65536 bytes) or the tree (bit 0 set); the rest is the document,
// whose root element's content is read as a dictionary. Every type name,
// the value vector, blob and time stamp included, may appear.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlTree.h"
#include "core/xml/VoXmlTreeFactory.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    static VoMemorySystem pool(VoAllocInitialiser(0, "fuzz_dictionary_xml", nullptr));
    {
        VoValueDictionary dictionary(pool);
        if ((control & 1) == 0) {
            VoStreamMemoryRO stream(data + 1, size - 1);
            VoXmlTextReader reader(stream, pool, (control & 2) ? 65536 : 4096);
            VoXmlNode root;
            if (reader.documentBegin() == VO_EOK && reader.nodeBegin(root) == VO_EOK)
                (void)dictionary.readXmlNodeRecursive(reader);
        } else {
            static const bool registered = [] {
                VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
                return true;
            }();
            (void)registered;
            VoXmlTreeFactory factory;
            if (factory.open(pool, data + 1, static_cast<unsigned long>(size - 1)) == VO_EOK)
                (void)dictionary.readXmlTreeIterator(factory.getIterator());
        }
        // What was read can be written.
        static std::uint8_t record[1 << 20];
        VoStreamMemory out(record, sizeof record);
        (void)dictionary.writeToStream(out, VoEndianType::Little);
    }
    if (pool.getSizeUsed() != 0) std::abort();
    return 0;
}
