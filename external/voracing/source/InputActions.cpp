#include "InputActions.h"

namespace voRacing {

using vorn::VoInput2NameId;

// One translation unit, so the names exist before the lists copy them.
#define VO_RACING_DEFINE_ACTION(member, text) const VoInput2NameId InputActions::member(text);
VO_RACING_INPUT_ACTIONS(VO_RACING_DEFINE_ACTION)
#undef VO_RACING_DEFINE_ACTION

using A = InputActions;

const VoInput2NameId InputActions::s_gameActions[kGameActionCount] = {
    A::s_accelerate, A::s_brake, A::s_handbrake, A::s_steerLeft, A::s_steerRight, A::s_changeView, A::s_gearUp,
    A::s_gearDown, A::s_gear1, A::s_gear2, A::s_gear3, A::s_gear4, A::s_gear5, A::s_gear6, A::s_gear7,
    A::s_gearReverse, A::s_clutch, A::s_lookLeft, A::s_lookRight, A::s_lookUp, A::s_lookDown, A::s_lookBack,
    A::s_pause, A::s_instantReplay, A::s_horn, A::s_boost, A::s_pushToSpeak, A::s_radioCarHealth,
    A::s_radioRivalUpdate, A::s_radioTeamUpdate, A::s_radioSplitTime, A::s_radioTeamMatePush,
    A::s_radioTeamMateDrop};

const VoInput2NameId InputActions::s_requiredKbActions[kRequiredKbActionCount] = {
    A::s_pause, A::s_menuLeft, A::s_menuRight, A::s_menuUp, A::s_menuDown, A::s_menuSelect, A::s_menuBack,
    A::s_menuButton3, A::s_menuButton4, A::s_menuStartButton, A::s_feTweakViewLeft, A::s_feTweakViewRight,
    A::s_feTweakViewUp, A::s_feTweakViewDown, A::s_feTweakViewIn, A::s_feTweakViewOut, A::s_replayRewind,
    A::s_replayFastForward, A::s_replayPause, A::s_replayNextCamera, A::s_replayPrevCamera, A::s_replayJumpIn,
    A::s_replayExit, A::s_replayUIOnOff, A::s_replayYoutube, A::s_youtubeDragLeft, A::s_youtubeDragRight,
    A::s_youtubeSpeedUp, A::s_youtubeSpeedDown, A::s_youtubeUpload, A::s_spectatorNextCamera,
    A::s_spectatorPreviousCamera, A::s_spectatorUIOnOff, A::s_spectatorListOnOff, A::s_3dSeparationInc,
    A::s_3dSeparationDec, A::s_3dViewPlaneInc, A::s_3dViewPlaneDec, A::s_pushToSpeak};

const VoInput2NameId InputActions::s_requiredPressStartActions[kRequiredPressStartActionCount] = {
    A::s_pause, A::s_menuLeft, A::s_menuRight, A::s_menuUp, A::s_menuDown,
    A::s_menuSelect, A::s_menuBack, A::s_menuButton3, A::s_menuButton4, A::s_menuStartButton};

const VoInput2NameId InputActions::s_allActions[kAllActionCount] = {
    A::s_accelerate, A::s_brake, A::s_handbrake, A::s_steerLeft, A::s_steerRight, A::s_changeView, A::s_gearUp,
    A::s_gearDown, A::s_gear1, A::s_gear2, A::s_gear3, A::s_gear4, A::s_gear5, A::s_gear6, A::s_gear7,
    A::s_gearReverse, A::s_clutch, A::s_lookLeft, A::s_lookRight, A::s_lookUp, A::s_lookDown, A::s_lookBack,
    A::s_pause, A::s_instantReplay, A::s_horn, A::s_boost, A::s_radioCarHealth, A::s_radioRivalUpdate,
    A::s_radioTeamUpdate, A::s_radioSplitTime, A::s_radioTeamMatePush, A::s_radioTeamMateDrop, A::s_menuLeft,
    A::s_menuRight, A::s_menuUp, A::s_menuDown, A::s_menuSelect, A::s_menuBack, A::s_menuButton3, A::s_menuButton4,
    A::s_menuStartButton, A::s_feTweakViewLeft, A::s_feTweakViewRight, A::s_feTweakViewUp, A::s_feTweakViewDown,
    A::s_feTweakViewIn, A::s_feTweakViewOut, A::s_replayRewind, A::s_replayFastForward, A::s_replayPause,
    A::s_replayNextCamera, A::s_replayPrevCamera, A::s_replayJumpIn, A::s_replayExit, A::s_replayUIOnOff,
    A::s_replayYoutube, A::s_youtubeDragLeft, A::s_youtubeDragRight, A::s_youtubeSpeedUp, A::s_youtubeSpeedDown,
    A::s_youtubeUpload, A::s_spectatorNextCamera, A::s_spectatorPreviousCamera, A::s_spectatorUIOnOff,
    A::s_spectatorListOnOff, A::s_3dSeparationInc, A::s_3dSeparationDec, A::s_3dViewPlaneInc, A::s_3dViewPlaneDec,
    A::s_pushToSpeak};

const VoInput2NameId InputActions::s_autoEssentialControls[7] = {
    A::s_accelerate, A::s_brake, A::s_handbrake, A::s_steerLeft, A::s_steerRight, A::s_instantReplay, A::s_pause};
const VoInput2NameId InputActions::s_manSeqEssentialControls[9] = {
    A::s_accelerate, A::s_brake,    A::s_handbrake,     A::s_steerLeft, A::s_steerRight,
    A::s_gearUp,     A::s_gearDown, A::s_instantReplay, A::s_pause};
const VoInput2NameId InputActions::s_manSeqWithClutchEssentialControls[10] = {
    A::s_accelerate, A::s_brake,    A::s_handbrake, A::s_steerLeft,     A::s_steerRight,
    A::s_gearUp,     A::s_gearDown, A::s_clutch,    A::s_instantReplay, A::s_pause};
const VoInput2NameId InputActions::s_manIndividualEssentialControls[12] = {
    A::s_accelerate, A::s_brake, A::s_handbrake, A::s_steerLeft,   A::s_steerRight,    A::s_gear1,
    A::s_gear2,      A::s_gear3, A::s_gear4,     A::s_gearReverse, A::s_instantReplay, A::s_pause};
const VoInput2NameId InputActions::s_manIndividualWithClutchEssentialControls[13] = {
    A::s_accelerate, A::s_brake, A::s_handbrake, A::s_steerLeft,   A::s_steerRight, A::s_gear1,        A::s_gear2,
    A::s_gear3,      A::s_gear4, A::s_gearReverse, A::s_clutch,    A::s_instantReplay, A::s_pause};

const VoInput2NameId* InputActions::getEssentialControls(int transmission, unsigned& count) {
    switch (transmission) {
        case 0: count = 7; return s_autoEssentialControls;
        case 1: count = 9; return s_manSeqEssentialControls;
        case 2: count = 12; return s_manIndividualEssentialControls;
        case 3: count = 13; return s_manIndividualWithClutchEssentialControls;
        case 4: count = 10; return s_manSeqWithClutchEssentialControls;
        default: count = 0; return nullptr;
    }
}

const VoInput2NameId InputNames::s_keyboardDefaultPreset("keyboard_default");
const VoInput2NameId InputNames::s_defaultDirectInputPreset("di_default");
const VoInput2NameId InputNames::s_escapeKey("vk_code_0x1B");
const VoInput2NameId InputNames::s_pauseKey("vk_code_0x13");

}  // namespace voRacing
