#pragma once
// The racing game's action names and the fixed lists of them. Built by a
// static initialiser; names are interned, so they compare by identity.

#include "architecture/low_level/input2/VoInput2Types.h"

namespace voRacing {

#define VO_RACING_INPUT_ACTIONS(X)                                   \
    X(s_accelerate, "Accelerate")                                    \
    X(s_brake, "Brake")                                              \
    X(s_handbrake, "Handbrake")                                      \
    X(s_steerLeft, "Steer Left")                                     \
    X(s_steerRight, "Steer Right")                                   \
    X(s_changeView, "Change View")                                   \
    X(s_gearUp, "Gear Up")                                           \
    X(s_gearDown, "Gear Down")                                       \
    X(s_gear1, "Gear 1")                                             \
    X(s_gear2, "Gear 2")                                             \
    X(s_gear3, "Gear 3")                                             \
    X(s_gear4, "Gear 4")                                             \
    X(s_gear5, "Gear 5")                                             \
    X(s_gear6, "Gear 6")                                             \
    X(s_gear7, "Gear 7")                                             \
    X(s_gearReverse, "Gear Reverse")                                 \
    X(s_clutch, "Clutch")                                            \
    X(s_lookLeft, "Look Left")                                       \
    X(s_lookRight, "Look Right")                                     \
    X(s_lookUp, "Look Up")                                           \
    X(s_lookDown, "Look Down")                                       \
    X(s_lookBack, "Look Back")                                       \
    X(s_pause, "Pause")                                              \
    X(s_instantReplay, "Instant Replay")                             \
    X(s_horn, "Horn")                                                \
    X(s_boost, "Boost")                                              \
    X(s_radioCarHealth, "Radio Car Health")                          \
    X(s_radioRivalUpdate, "Radio Rival Update")                      \
    X(s_radioTeamUpdate, "Radio Team Update")                        \
    X(s_radioSplitTime, "Radio Split Time")                          \
    X(s_radioTeamMatePush, "Radio TeamMate Push")                    \
    X(s_radioTeamMateDrop, "Radio TeamMate Drop")                    \
    X(s_menuLeft, "Menu Left")                                       \
    X(s_menuRight, "Menu Right")                                     \
    X(s_menuUp, "Menu Up")                                           \
    X(s_menuDown, "Menu Down")                                       \
    X(s_menuSelect, "Menu Select")                                   \
    X(s_menuBack, "Menu Back")                                       \
    X(s_menuButton3, "Menu Button3")                                 \
    X(s_menuButton4, "Menu Button4")                                 \
    X(s_menuStartButton, "Menu Start Button")                        \
    X(s_menuLeftShoulder, "Menu Left Shoulder")                      \
    X(s_menuRightShoulder, "Menu Right Shoulder")                    \
    X(s_feTweakViewLeft, "Fe View Tweak Left")                       \
    X(s_feTweakViewRight, "Fe View Tweak Right")                     \
    X(s_feTweakViewUp, "Fe View Tweak Up")                           \
    X(s_feTweakViewDown, "Fe View Tweak Down")                       \
    X(s_feTweakViewIn, "Fe View Tweak In")                           \
    X(s_feTweakViewOut, "Fe View Tweak Out")                         \
    X(s_replayRewind, "Replay Rewind")                               \
    X(s_replayFastForward, "Replay Fast Forward")                    \
    X(s_replayPause, "Replay Pause")                                 \
    X(s_replayNextCamera, "Replay Next Camera")                      \
    X(s_replayPrevCamera, "Replay Prev Camera")                      \
    X(s_replayJumpIn, "Replay Jump In")                              \
    X(s_replayExit, "Replay Exit")                                   \
    X(s_replayUIOnOff, "Replay UI On Off")                           \
    X(s_replayYoutube, "Replay Youtube")                             \
    X(s_youtubeDragLeft, "Youtube Drag Left")                        \
    X(s_youtubeDragRight, "Youtube Drag Right")                      \
    X(s_youtubeSpeedUp, "Youtube Speed Up")                          \
    X(s_youtubeSpeedDown, "Youtube Speed Down")                      \
    X(s_youtubeUpload, "Youtube Upload")                             \
    X(s_spectatorNextCamera, "Spectator Next Camera")                \
    X(s_spectatorPreviousCamera, "Spectator Previous Camera")        \
    X(s_spectatorUIOnOff, "Spectator UI On Off")                     \
    X(s_spectatorListOnOff, "Spectator List On Off")                 \
    X(s_3dSeparationInc, "SeparationInc")                            \
    X(s_3dSeparationDec, "SeparationDec")                            \
    X(s_3dViewPlaneInc, "ViewPlaneInc")                              \
    X(s_3dViewPlaneDec, "ViewPlaneDec")                              \
    X(s_pushToSpeak, "Push To Speak")

class InputActions {
public:
#define VO_RACING_DECLARE_ACTION(member, text) static const vorn::VoInput2NameId member;
    VO_RACING_INPUT_ACTIONS(VO_RACING_DECLARE_ACTION)
#undef VO_RACING_DECLARE_ACTION

    static constexpr unsigned kActionCount = 72;
    static constexpr unsigned kGameActionCount = 33;
    static constexpr unsigned kRequiredKbActionCount = 39;
    static constexpr unsigned kRequiredPressStartActionCount = 10;
    static constexpr unsigned kAllActionCount = 70;

    static const vorn::VoInput2NameId s_gameActions[kGameActionCount];
    static const vorn::VoInput2NameId s_requiredKbActions[kRequiredKbActionCount];
    static const vorn::VoInput2NameId s_requiredPressStartActions[kRequiredPressStartActionCount];
    static const vorn::VoInput2NameId s_allActions[kAllActionCount];
    static const vorn::VoInput2NameId s_autoEssentialControls[7];
    static const vorn::VoInput2NameId s_manSeqEssentialControls[9];
    static const vorn::VoInput2NameId s_manSeqWithClutchEssentialControls[10];
    static const vorn::VoInput2NameId s_manIndividualEssentialControls[12];
    static const vorn::VoInput2NameId s_manIndividualWithClutchEssentialControls[13];

    // The essential list of a transmission type (0 to 4), else null.
    static const vorn::VoInput2NameId* getEssentialControls(int transmission, unsigned& count);
};

class InputPresetListBuilder;

// Fixed names Input2 uses besides the actions.
struct InputNames {
    static const vorn::VoInput2NameId s_keyboardDefaultPreset;  // "keyboard_default"
    static const vorn::VoInput2NameId s_defaultDirectInputPreset;  // "di_default"
    static const vorn::VoInput2NameId s_escapeKey;   // "vk_code_0x1B"
    static const vorn::VoInput2NameId s_pauseKey;    // "vk_code_0x13"
};

}  // namespace voRacing
