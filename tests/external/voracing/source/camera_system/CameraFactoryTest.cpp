// Views made from the camera view XML (written by make_camera_xml.py and
// re-written by xmllint): which elements make views, their attributes,
// parameters and parameter sets, and a manager's list with alternates.

#include <gtest/gtest.h>

#include <string>

#include "camera_system/CameraFactory.h"
#include "camera_system/CameraText.h"
#include "camera_system/ChaseCameraView.h"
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
