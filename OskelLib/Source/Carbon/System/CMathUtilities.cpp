#include "Carbon/System/CMathUtilities.h"

TQ3Matrix4x4* CMathUtilities::Q3Matrix4x4_SetIdentity(TQ3Matrix4x4* matrix) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) matrix->value[i][j] = i == j ? 1.0f : 0.0f;
    }
    return matrix;
}

TQ3Matrix4x4* CMathUtilities::Q3Matrix4x4_SetTranslate(TQ3Matrix4x4* matrix, float x, float y, float z) {
    Q3Matrix4x4_SetIdentity(matrix);
    matrix->value[3][0] = x;
    matrix->value[3][1] = y;
    matrix->value[3][2] = z;
    return matrix;
}

TQ3Matrix4x4* CMathUtilities::Q3Matrix4x4_Multiply(const TQ3Matrix4x4* a, const TQ3Matrix4x4* b,
                                                   TQ3Matrix4x4* result) {
    // Built aside so that the result may be one of the operands.
    TQ3Matrix4x4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = a->value[i][0] * b->value[0][j];
            sum = sum + a->value[i][1] * b->value[1][j];
            sum = sum + a->value[i][2] * b->value[2][j];
            sum = sum + a->value[i][3] * b->value[3][j];
            product.value[i][j] = sum;
        }
    }
    *result = product;
    return result;
}

bool CMathUtilities::IsPowerOf2(unsigned int value) { return value != 0 && (value & (value - 1)) == 0; }
