#pragma once
// Shared by the camera tests: documents written by make_camera_xml.py and
// checked by xmllint, read into trees.

#include <memory>
#include <string>

#include "TestSupport/Tools.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

namespace camtest {

inline vorn::VoIAllocPool& pool() { return *vorn::VoMemorySystem::getSingleton(); }

// The named document after xmllint has read and re-written it; empty when
// either tool failed.
inline std::string cameraDocument(const char* name) {
    bool ok = false;
    const std::string out = testsupport::RunCommand(std::string("python3 " TZ_SOURCE_DIR
                                                                "/tests/external/voracing/source/camera_system/"
                                                                "make_camera_xml.py ") +
                                                        name + " | xmllint --format -",
                                                    &ok);
    return ok ? out : std::string();
}

struct XmlDocument {
    explicit XmlDocument(const std::string& source)
        : text(source), stream(text.data(), text.size()), reader(stream, pool(), 4096),
          tree(std::make_unique<vorn::VoXmlTree>(pool(), 1 << 16, true)) {
        tree->parseDocument(reader);
    }
    // The first element of the document.
    vorn::VoXmlTreeIterator root() const {
        vorn::VoXmlTreeIterator it = tree->getIterator();
        while (it.isValid() && !it.getName()) ++it;
        return it;
    }
    std::string text;
    vorn::VoStreamMemoryRO stream;
    vorn::VoXmlTextOrBinaryReader reader;
    std::unique_ptr<vorn::VoXmlTree> tree;
};

}  // namespace camtest
