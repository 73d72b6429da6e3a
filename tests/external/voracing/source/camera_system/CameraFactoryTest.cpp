// Views made from the camera view XML (written by make_camera_xml.py and
// re-written by xmllint): which elements make views, their attributes,
// parameters and parameter sets, and a manager's list with alternates.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "camera_system/CameraFactory.h"
#include "camera_system/CameraText.h"
#include "camera_system/ChaseCameraView.h"
#include "camera_system/OverrideCamerasControl.h"
#include "camera_system/ParametersSetManager.h"
#include "camera_system/ViewManager.h"
#include "core/xml/VoXmlTree.h"
#include "external/voracing/source/camera_system/CameraTestSupport.h"
#include "external/voracing/source/camera_system/ViewTestSupport.h"

using namespace voRacing;

namespace {

struct ViewList : ::testing::Test {
    void SetUp() override { ASSERT_FALSE(document.text.empty()); }
    void TearDown() override {
        if (manager) {
            manager->~ViewManager();
            camtest::pool().deallocate(manager);
        }
    }
    camtest::XmlDocument document{camtest::cameraDocument("views")};
    camtest::Car car;
    ViewManager* manager = nullptr;
};

}  // namespace

TEST_F(ViewList, TheFactoryMakesViewsOfRegisteredTypesOnly) {
    vorn::VoXmlTreeIterator root = document.root();
    const std::string tooLong(40, 'x');
    struct Expect {
        const char* ident;  // null: no view
        bool hidden, spectator;
        float duration;
    };
    const Expect expected[] = {
        {"chase_far", false, false, 1.5f},           // the speed stands in for a zero duration
        {nullptr},                                     // "Chase" with a "reverse" piece
        {nullptr},                                     // no type
        {nullptr},                                     // unregistered type
        {"chase_close_reverse", true, true, 0.75f},   // lower-case type: the reverse rule does not apply
        {"bonnet", false, false, 0.0f},               // "yes" and "fast" keep their defaults
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false, false, 0.0f},  // cut to 31
    };
    int i = 0;
    for (vorn::VoXmlTreeIterator element = root.enumChildren(vorn::VoXmlTreeNodeType::Element, "View");
         element.isValid(); ++element, ++i) {
        ASSERT_LT(i, 7);
        const Expect& e = expected[i];
        View* view = CameraFactory::createView(element, &car.viewable, camtest::pool());
        SCOPED_TRACE(i);
        if (!e.ident) {
            EXPECT_EQ(view, nullptr);
            continue;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_STREQ(view->getViewTypeName(), "Chase");
        EXPECT_EQ(view->getSource(), &car.viewable);
        EXPECT_STREQ(view->getIdentifier(), e.ident);
        EXPECT_EQ(view->getIdentifierHash(), cameraNameHash(e.ident));
        EXPECT_EQ(view->isHidden, e.hidden);
        EXPECT_EQ(view->isLocked, e.hidden);
        EXPECT_EQ(view->isSpectator, e.spectator);
        EXPECT_FLOAT_EQ(view->m_transitionDuration, e.duration);
        EXPECT_EQ(view->m_transitionType, 0);  // every view made here cuts
        EXPECT_EQ(view->m_transitionDirection, 2);
        if (i == 0) {
            EXPECT_FLOAT_EQ(view->m_transitionStrength, 0.25f);
            EXPECT_FLOAT_EQ(view->fov, 55.0f);  // its Parameter child
            ASSERT_NE(view->m_parametersSetManager, nullptr);  // it has a parameter set
            EXPECT_EQ(view->m_parametersSetManager->getSetCount(), 1u);
            EXPECT_EQ(view->m_alternateHashes[0], cameraNameHash("chase_far_reverse"));
            EXPECT_EQ(view->m_alternateHashes[1], cameraNameHash("bonnet"));
        } else {
            EXPECT_EQ(view->m_parametersSetManager, nullptr);
        }
        if (i == 6) EXPECT_EQ(view->m_alternateHashes[0], cameraNameHash(tooLong.c_str()));  // hashed whole
        ViewManager owner(camtest::pool());
        owner.appendView(view);  // gives it back to the pool
    }
    EXPECT_EQ(i, 7);
}

TEST_F(ViewList, AManagerListsTheMadeViewsAndLinksTheirAlternates) {
    vorn::VoXmlTreeIterator root = document.root();
    manager = ViewManager::createViewManager(root, &car.viewable, camtest::pool());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getViewCount(), 4u);
    const char* order[] = {"chase_far", "chase_close_reverse", "bonnet", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(manager->getView(i)->getIdentifier(), order[i]);
    EXPECT_NE(manager->getActiveView(), &manager->getNullView());

    const View* far = manager->getView(0);
    // The reverse view was refused: looking back shows the normal view.
    EXPECT_EQ(far->m_alternates[0], nullptr);
    EXPECT_EQ(far->m_alternateIndices[0], -1);
    EXPECT_EQ(far->m_alternates[1], manager->getView(2));
    EXPECT_EQ(far->m_alternateIndices[1], 2);
    EXPECT_EQ(far->m_alternates[2], nullptr);  // "nowhere"
    // 40 characters never match the identifier cut to 31.
    EXPECT_EQ(manager->getView(3)->m_alternates[0], nullptr);

    // One more view from an element, without a viewable.
    vorn::VoXmlTreeIterator first = root.enumChildren(vorn::VoXmlTreeNodeType::Element, "View");
    View* extra = manager->createView(first);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getSource(), nullptr);
    EXPECT_EQ(manager->getViewCount(), 5u);
    vorn::VoXmlTreeIterator refused = first;
    ++refused;
    EXPECT_EQ(manager->createView(refused), nullptr);
    EXPECT_EQ(manager->getViewCount(), 5u);
}

TEST(CameraFactory, BoolAndNumberAttributes) {
    struct Case {
        const char* text;
        bool from, to;
    };
    for (const Case& c : {Case{"TRUE", false, true}, Case{"1", false, true}, Case{"False", true, false},
                          Case{"0", true, false}, Case{"yes", true, true}, Case{"", false, false},
                          Case{nullptr, true, true}}) {
        bool value = c.from;
        CameraFactory::readBool(c.text, value);
        EXPECT_EQ(value, c.to) << (c.text ? c.text : "(none)");
    }
    float value = 2.0f;
    CameraFactory::readFloat("1.5s", value);
    EXPECT_EQ(value, 2.0f);
    CameraFactory::readFloat("-0.25", value);
    EXPECT_EQ(value, -0.25f);
    EXPECT_NE(CameraFactory::findType("chase"), nullptr);
    EXPECT_EQ(CameraFactory::findType("Chase "), nullptr);
}

namespace {

struct Overrides : ::testing::Test {
    void SetUp() override {
        ASSERT_FALSE(document.text.empty());
        ASSERT_EQ(overrides.processConfigurationData(document.root(), list(), label()), vorn::VO_EOK);
    }
    virtual OverrideCamerasControl::List& list() { return overrides.getSplitScreenList(); }
    virtual const char* label() const { return OverrideCamerasControl::kSplitScreenLabel; }

    camtest::XmlDocument document{camtest::cameraDocument("overrides")};
    OverrideCamerasControl overrides{nullptr, camtest::pool()};
    camtest::Car car;
    ViewManager manager{camtest::pool()};
};

}  // namespace

TEST_F(Overrides, AdjustmentsAreReadWithTheirLimitsAndDefaults) {
    const OverrideCamerasControl::List& read = std::as_const(overrides).getSplitScreenList();
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0]->viewClass, -1);  // mounted views are not built
    EXPECT_EQ(read[1]->viewClass, -1);  // "chase": the class text is compared with case
    const CameraAdjustment& full = *read[2];
    EXPECT_EQ(full.viewClass, ChaseCameraView::m_typeID);
    EXPECT_STREQ(full.label, "Splitscreen Adjustments");
    EXPECT_EQ(full.position.getX(), 500.0f);  // limited
    EXPECT_EQ(full.target.getY(), -500.0f);
    EXPECT_EQ(full.orientation.getX(), 10.0f);
    EXPECT_EQ(full.orientation.getY(), 0.0f);  // a missing attribute of a present element
    EXPECT_EQ(full.fov, 70.0f);
    EXPECT_EQ(full.tilt, 80.0f);
    const CameraAdjustment& bare = *read[5];
    EXPECT_EQ(bare.position.getX(), 0.0f);
    EXPECT_EQ(bare.fov, 0.0f);
    EXPECT_EQ(bare.tilt, 100.0f);
    EXPECT_EQ(std::string(bare.name), std::string(31, 'n'));
    // A second package of the same name adds to the list.
    ASSERT_EQ(overrides.processConfigurationData(document.root(), list(), label()), vorn::VO_EOK);
    EXPECT_EQ(overrides.getSplitScreenList().size(), 12u);
    overrides.cleanUp();
    EXPECT_TRUE(overrides.getSplitScreenList().empty());
}

TEST_F(Overrides, SplitScreenTakesTheFirstChaseAdjustment) {
    manager.appendView(camtest::newView("chase_far", &car.viewable));
    manager.appendView(camtest::newView("chase_close", &car.viewable));
    manager.appendView(camtest::newView("no_free_look", &car.viewable));
    camtest::chase(manager, 1)->m_alternates[0] = camtest::chase(manager, 0);  // has a look-back view
    camtest::chase(manager, 2)->freeLookAllowed = false;
    manager.setSplitScreenMode(true, overrides);
    const ChaseCameraView* far = camtest::chase(manager, 0);
    EXPECT_TRUE(far->m_splitScreen);
    EXPECT_EQ(far->m_splitScreenAdjustment.position.getX(), 500.0f);
    EXPECT_EQ(far->m_splitScreenAdjustment.position.getY(), 1.0f - 12.0f);  // no look-back view
    EXPECT_EQ(far->m_splitScreenAdjustment.position.getZ(), 2.0f + 10.0f);
    EXPECT_EQ(camtest::chase(manager, 1)->m_splitScreenAdjustment.position.getY(), 1.0f);
    EXPECT_FALSE(camtest::chase(manager, 2)->m_splitScreen);
    manager.setSplitScreenMode(false, overrides);
    EXPECT_FALSE(far->m_splitScreen);
    // Multi-monitor lists are separate: none read, the flag does not stay.
    manager.setEyefinityMode(true, overrides);
    EXPECT_FALSE(far->m_multiMonitor);
}

namespace {
struct EyefinityOverrides : Overrides {
    OverrideCamerasControl::List& list() override { return overrides.getEyefinityList(); }
    const char* label() const override { return OverrideCamerasControl::kEyefinityLabel; }
};
}  // namespace

TEST_F(EyefinityOverrides, MultiMonitorPrefersTheViewsNameThenTheLastUnnamed) {
    manager.appendView(camtest::newView("chase_far", &car.viewable));
    manager.appendView(camtest::newView("chase_close", &car.viewable));
    manager.setEyefinityMode(true, overrides);
    EXPECT_TRUE(camtest::chase(manager, 0)->m_multiMonitor);
    EXPECT_EQ(camtest::chase(manager, 0)->m_multiMonitorAdjustment.position.getX(), 1.0f);  // by name
    EXPECT_STREQ(camtest::chase(manager, 0)->m_multiMonitorAdjustment.label, "Eyefinity Adjustments");
    EXPECT_EQ(camtest::chase(manager, 1)->m_multiMonitorAdjustment.position.getX(), 7.0f);  // last unnamed
}
