#include "ZNDX/Core/ZNDXInit.h"

#include "Tovrash/WinSysInfo.h"
#include "Tovrash/WinTime.h"
#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PMemoryStream.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PParser.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PThreadPool.h"
#include "ZNDX/Core/PUtility.h"
#include "ZNDX/Core/ZNDXStandIns.h"

namespace ZNDX {

double PTimer::s_startTime = 0.0;

namespace {

unsigned char s_init = 0;

// The modifier networks' pool and its job records.
PThreadPoolQueued* s_threadPool = nullptr;
PFreeList* s_jobsFreeList = nullptr;

PResult startThreadPool() {
    Tovrash::SYSTEM_INFO info{};
    Tovrash::GetSystemInfo(&info);
    PThreadPoolBase::s_preferredWorkspaceSize = 262144;
    // Below the platform's 16 KiB stack floor, which applies instead.
    PThreadPoolBase::s_preferredStackSize = 10240;
    PThreadPoolBase::s_preferredMaxJobCount = 2048;
    PThreadPoolBase::s_preferredThreadCount = info.dwNumberOfProcessors > 1 ? info.dwNumberOfProcessors : 0;
    s_threadPool = PThreadPoolQueued::getSingleton();
    if (!s_threadPool || s_jobsFreeList) return PRESULT_OK;
    void* memory = PMALLOC(sizeof(PFreeList));
    if (!memory) return PRESULT_OUT_OF_MEMORY;
    s_jobsFreeList = new (memory) PFreeList(sizeof(PThreadPoolJob), 128, "MNIThreadPoolJobs");
    return PRESULT_OK;
}

void stopThreadPool() {
    s_threadPool = nullptr;
    if (!s_jobsFreeList) return;
    s_jobsFreeList->~PFreeList();
    PFree(s_jobsFreeList);
    s_jobsFreeList = nullptr;
}

void registerCoreElements() {
    const PElement* core[] = {
        &PBinaryObject::s_element, &PBinaryParser::s_element, &PCameraNode::s_element, &PDatabase::s_element,
        &PFileStream::s_element, &PParser::s_element, &PJointNode::s_element, &PBundleNode::s_element,
        &PSkeleton::s_element, &PDatabaseRequest::s_element, &PMemoryStream::s_element, &PModifierNetwork::s_element,
        &PModifierNetworkInstance::s_element, &PNode::s_element, &PObject::s_element, &PRenderStream::s_element,
        &PRenderIndexSource::s_element, &PRenderDataSource::s_element, &PRenderInstance::s_element,
        &PRenderStreamInstance::s_element, &PRenderInterface::s_element, &PVisibleRenderNode::s_element,
        &PRenderNode::s_element, &PRootNode::s_element, &PSegmentSet::s_element, &PShader::s_element,
        &PShaderGroup::s_element, &PShaderInstance::s_element, &PSkinNode::s_element, &PStream::s_element,
        &PTexture::s_element, &PCubeMapTexture::s_element, &PXMLParser::s_element, &PRenderInterfaceBound::s_element,
        &PDataBlock::s_element, &PRenderStream::s_element, &PRenderIndexSource::s_element,
        &PRenderIndexSourceBuffered::s_element, &PDataBlockBuffered::s_element,
    };
    for (const PElement* element : core) PElement::registerElement(*const_cast<PElement*>(element));
    // Whatever order the files started in, the registry lists the library's
    // own elements as registered first, in table order.
    PSchema::orderLibraryElements();
}

void closeSorterSemaphores() {
    for (PListElement*& semaphore : PRenderInstanceSorter::s_sorterAllocSemaphore) {
        if (semaphore) PSemaphore::close(semaphore);
        semaphore = nullptr;
    }
}

}  // namespace

bool ZNDXIsInitialised() { return s_init != 0; }

PThreadPoolQueued* ZNDXGetThreadPool() { return s_threadPool; }

PResult ZNDXInit() {
    if (s_init) return PRESULT_OK;
    registerCoreElements();
    PResult result = PElement::buildAttributeTable();
    if (result != PRESULT_OK) return result;
    PRenderDataType::registerBuiltInTypes();
    StandIn::addSkinningModifiers();
    if ((result = PLinkRequestBase::initialize(100)) != PRESULT_OK) return result;
    if ((result = PCloneLinkRequestBase::initialize(100)) != PRESULT_OK) return result;
    if ((result = PLinkResolver::initialize()) != PRESULT_OK) return result;
    if ((result = PElement::assignPrimes()) != PRESULT_OK) return result;
    if ((result = PElement::sortDatabaseListables()) != PRESULT_OK) return result;
    PShaderGroup::createDefaultShaderGroups();
    for (PUtility* utility = PUtility::s_utilities; utility; utility = utility->getNext())
        if ((result = utility->initialize()) != PRESULT_OK) return result;
    if ((result = PElement::assignPrimes()) != PRESULT_OK) return result;
    StandIn::addStandardNetworks();
    closeSorterSemaphores();
    for (unsigned c = 0; c < PRenderInstanceSorter::kContextCount; ++c) {
        PRenderInstanceSorter::s_sorterGeneration[c] = 0;
        PSemaphore::create(PRenderInstanceSorter::s_sorterAllocSemaphore[c], 1, 1);
    }
    if (!PLayer::s_listSemaphore && (result = PSemaphore::create(PLayer::s_listSemaphore, 1, 1)) != PRESULT_OK)
        return result;
    Tovrash::LARGE_INTEGER frequency{}, counter{};
    Tovrash::QueryPerformanceFrequency(&frequency);
    Tovrash::QueryPerformanceCounter(&counter);
    PTimer::s_startTime = frequency.QuadPart ? double(counter.QuadPart) / double(frequency.QuadPart) : 0.0;
    // Memory streams first, then files, then what registered before.
    PResourceType::unregisterResourceType(PFileStream::s_resourceType);
    PResourceType::unregisterResourceType(PMemoryStream::s_resourceType);
    PResourceType::registerResourceType(PFileStream::s_resourceType);
    PResourceType::registerResourceType(PMemoryStream::s_resourceType);
    if ((result = startThreadPool()) != PRESULT_OK) return result;
    s_init = 1;
    return PRESULT_OK;
}

void ZNDXExit() {
    if (s_init != 1) return;
    stopThreadPool();
    for (PUtility* utility = PUtility::s_utilities; utility; utility = utility->getNext()) utility->terminate();
    StandIn::clearStandardNetworks();
    PLayer::deleteAllocatedLayers();
    PLinkResolver::unload(PDatabase::getInternalDatabase());
    StandIn::freeDynamicTextureImageBlockTypes();
    PElement::freeAttributeTable();
    PElement::freeDatabaseListables();
    PLinkResolver::terminate();
    PLinkRequestBase::terminate();
    PCloneLinkRequestBase::terminate();
    StandIn::freeModifierMemory();
    s_init = 0;
}

}  // namespace ZNDX
