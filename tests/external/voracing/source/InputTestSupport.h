#pragma once
// What the racing layer's input tests share: data files written by
// make_input_data.py, XML packages over them, and a DirectInput-shaped
// library whose devices report force feedback or vibration by type.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

namespace tztest {

inline vorn::VoIAllocPool& inputPool() { return *vorn::VoMemorySystem::getSingleton(); }

inline std::string inputDataFile(const char* name) {
    std::ifstream in(std::string(TZ_SOURCE_DIR) + "/tests/external/voracing/source/data/input/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document read into a tree, handed over as an "xmltree" package.
struct XmlTreePackage {
    XmlTreePackage(const std::string& text, const char* kind, const char* file = "doc.xml")
        : data(text),
          stream(data.data(), data.size()),
          reader(stream, inputPool(), 4096),
          tree(std::make_unique<vorn::VoXmlTree>(inputPool(), reader, 1 << 16)),
          treePointer(tree.get()),
          path(file),
          userData(kind),
          package(&path, &userData, nullptr, &treePointer) {}
    std::string data;
    vorn::VoStreamMemoryRO stream;
    vorn::VoXmlTextOrBinaryReader reader;
    std::unique_ptr<vorn::VoXmlTree> tree;
    vorn::VoXmlTree* treePointer;
    vorn::VoStringStatic<260u> path;
    vorn::VoStringStatic<256u> userData;
    vorn::VoDataSetDataPackageXmlTree package;
};

// An "xmlreader" package over a text.
struct ReaderPackage {
    ReaderPackage(const std::string& text, const char* kind)
        : data(text),
          stream(data.data(), data.size()),
          reader(stream, inputPool(), 4096),
          readerPointer(&reader),
          userData(kind),
          package(nullptr, &userData, nullptr, &readerPointer) {}
    std::string data;
    vorn::VoStreamMemoryRO stream;
    vorn::VoXmlTextOrBinaryReader reader;
    vorn::VoXmlReader* readerPointer;
    vorn::VoStringStatic<256u> userData;
    vorn::VoDataSetDataPackageXmlReader package;
};

// Devices of type "fake_wheel" are force-feedback driving devices, of type
// "fake_pad" vibrate, anything else has neither.
class FFBTestLibrary : public vorn::VoInput2LibraryDirectInput {
public:
    FFBTestLibrary() : vorn::VoInput2LibraryDirectInput(inputPool(), {}) {}
    static vorn::VoInput2DeviceId device(const char* type, std::uint32_t unique) {
        return vorn::VoInput2DeviceId(s_libraryId, vorn::VoInput2NameId(type), unique);
    }
    bool deviceTypeDriving(const vorn::VoInput2DeviceId& id) const override {
        return id.getDeviceTypeId() == vorn::VoInput2NameId("fake_wheel");
    }
    bool deviceSupportsForceFeedback(const vorn::VoInput2DeviceId& id) const override { return deviceTypeDriving(id); }
    bool deviceSupportsVibration(const vorn::VoInput2DeviceId& id) const override {
        return id.getDeviceTypeId() == vorn::VoInput2NameId("fake_pad");
    }
    float getCurrentValue(const vorn::VoInput2DeviceId&, const vorn::VoInput2NameId&) const override { return 0.5f; }
    bool deviceHasAxis(const vorn::VoInput2DeviceId&, const vorn::VoInput2NameId&) const override { return true; }
};

}  // namespace tztest
