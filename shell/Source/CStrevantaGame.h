#pragma once
// This product's game object: its answers to the shell's property
// questions, its Direct3D emulation defaults in the registry, a minimum
// window size, the "-noavx" option for the game, its controller-button
// texture overrides, the rule that the developer's online service is off
// unless the build is the Steam build, the switch that suspends the shader
// warmer's background jobs, and the numbering of its achievements.

#include <cstdint>
#include <map>

#include "MacGame/CMacGame.h"

class CStrevantaGame : public CMacGame {
public:
    CStrevantaGame() = default;

    const void* GetPropertyData(FPropertyCode code) override;
    const char* GetPropertyString(FPropertyCode code) override;
    std::int32_t GetPropertyNumber(FPropertyCode code) override;
    void InitialiseRegistry(const NString& key) override;
    CString RemapAchievement(const CString& identifier) override;
    int InitialiseDisplay() override;
    int FinishInitialiseSelf() override;
    bool ValidateResolution(unsigned width, unsigned height) override;

    // Widening of the start-up dialog for longer translations, in points.
    static float StartupDialogWidthIncrease(ISOLanguage language);

    static void GetTextureOverrides(std::map<CString, CString>& overrides);
    // The front end hides the developer's online-service features then.
    static bool IsZelvanetDisabled();

    // Called once per frame by the game's frame loop; each acts only when
    // the jobs are not in the state asked for already.
    void SuspendShaderWarmerJobs();
    void ResumeShaderWarmerJobs();
    bool AreShaderWarmerJobsSuspended() const { return mShaderWarmerSuspended; }
    void SetShaderWarmerJobsSuspended(bool suspended) { mShaderWarmerSuspended = suspended; }

private:
    bool UsesOnlineServices();

    bool mShaderWarmerSuspended = false;
};
