#pragma once
// The few matrix operations the porting layer needs, and a power-of-two test.

struct TQ3Matrix4x4 {
    // [row][column]; points are row vectors, so a translation sits in row 3.
    float value[4][4];
};

class CMathUtilities {
public:
    static TQ3Matrix4x4* Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* matrix);
    static TQ3Matrix4x4* Q3Matrix4x4_SetTranslate(TQ3Matrix4x4* matrix, float x, float y, float z);
    // result = a · b; result may be a or b.
    static TQ3Matrix4x4* Q3Matrix4x4_Multiply(const TQ3Matrix4x4* a, const TQ3Matrix4x4* b, TQ3Matrix4x4* result);
    static bool IsPowerOf2(unsigned int value);
};
