#pragma once
// The two engine tasks built as the application builds them, over small
// heaps that stand in for the memory maps' pools.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Input2.h"
#include "RenderTask.h"
#include "UpdateTask.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoLogDummy.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "locale/GameLocaleSystem.h"
#include "locale/LanguageDataManager.h"
#include "TestSupport/PoolDirectory.h"
#include "render/VoStereoRenderingParams.h"

namespace tasktest {

using tztest::PoolDirectory;

// What the tasks' constructors are handed.
struct TaskServices {
    TaskServices() {
        update.addHeap("UPDATE_TASK", 64 * 1024);
        update.addHeap("UT_MESSAGE_QUEUE", 64 * 1024);
        render.addHeap("RENDER_TASK", 64 * 1024);
        render.addHeap("MESSAGE_QUEUE", 64 * 1024);
    }

    ~TaskServices() { vorn::VoWorkerMap::destroy(workerMap); }

    // With the arguments the application hands over (no force feedback,
    // checksum manager or storage system in these tests).
    std::unique_ptr<TZK4::UpdateTask> makeUpdateTask(PoolDirectory& directory) {
        return std::make_unique<TZK4::UpdateTask>(args, "Update Task", log, directory, *workerMap, languages,
                                                  dataSetMonitor, frontEndSignal1, frontEndSignal2, input, nullptr,
                                                  nullptr, locale, nullptr);
    }
    std::unique_ptr<TZK4::RenderTask> makeRenderTask(PoolDirectory& directory) {
        return std::make_unique<TZK4::RenderTask>(args, "Render Task", log, directory, update, application, languages,
                                                  *workerMap, input, nullptr, nullptr, nullptr, "", locale, stereo);
    }

    vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "task_test_objects", nullptr)};
    PoolDirectory update{objects};
    PoolDirectory render{objects};
    PoolDirectory application{objects};
    vorn::VoCommandlineArgs args;
    vorn::VoLogDummy log;
    game::LanguageDataManager languages{objects, 0};
    game::GameLocaleSystem locale;
    vorn::VoDataSetMonitor dataSetMonitor{objects};
    vorn::VoSignal frontEndSignal1;
    vorn::VoSignal frontEndSignal2;
    voRacing::Input2 input{objects, false};
    vorn::StereoRenderingParams stereo{};
    vorn::VoWorkerMap* workerMap = makeWorkerMap(objects);

private:
    static vorn::VoWorkerMap* makeWorkerMap(vorn::VoIAllocPool& pool) {
        static const char kEmpty[] = "<workers/>";
        return vorn::VoWorkerMap::createFromDocument(kEmpty, std::strlen(kEmpty), pool, pool, nullptr);
    }
};

}  // namespace tasktest
