#pragma once
// AMD GPU services, as far as the game uses them. On this platform there is
// one GPU and no multi-display group.

struct AGSDriverVersionInfoStruct {
    char strDriverVersion[256];
    char strCatalystVersion[256];
    char strCatalystWebLink[256];
};

struct AGSAGSEyefinityInfoStruct {
    int iSLSActive;
    int iSLSGridWidth;
    int iSLSGridHeight;
    int iSLSWidth;
    int iSLSHeight;
    int iBezelCompensatedDisplay;
};

struct AGSAGSDisplayInfoStruct {
    int iGridXCoord;
    int iGridYCoord;
    int iX, iY, iWidth, iHeight;
    int iPreferredDisplay;
};

int agsInit();
void agsDeInit();
int agsDriverGetVersionInfo(AGSDriverVersionInfoStruct* info);
int agsCrossfireGetGPUCount(int wrapper, int* count);
int agsEyefinityGetConfigInfo(int displayIndex, AGSAGSEyefinityInfoStruct* info, int* count,
                              AGSAGSDisplayInfoStruct** displays);
