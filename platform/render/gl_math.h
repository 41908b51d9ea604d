#pragma once
// Column-major 4x4 matrices for the renderer, in the engine's left-handed
// frame (+X right, +Y up, +Z forward): the camera looks along +Z.

#include "platform/core/math.h"

namespace pd::render {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }
};

// Rotation part of a unit quaternion.
inline Mat4 rotationMatrix(Quaternion q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

inline Mat4 modelMatrix(Vector3 position, Quaternion rotation, Vector3 scale) {
    Mat4 r = rotationMatrix(rotation);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= scale.x;
        r.at(row, 1) *= scale.y;
        r.at(row, 2) *= scale.z;
    }
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

// Inverse of an unscaled camera pose.
inline Mat4 viewMatrix(Vector3 position, Quaternion rotation) {
    Mat4 r = rotationMatrix(rotation);
    Mat4 v;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) v.at(row, c) = r.at(c, row);
    for (int row = 0; row < 3; ++row)
        v.at(row, 3) = -(v.at(row, 0) * position.x + v.at(row, 1) * position.y + v.at(row, 2) * position.z);
    return v;
}

// View-space +Z (forward) maps into clip space with w = z; depth -1 at near, +1 at far.
inline Mat4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / Mathf::Tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    Mat4 p;
    p.m[0] = p.m[5] = p.m[10] = p.m[15] = 0.0f;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
    p.at(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    p.at(3, 2) = 1.0f;
    return p;
}

// A box of view space (x and y within +-halfSize, z from near to far) onto clip space.
inline Mat4 orthographic(float halfSize, float nearPlane, float farPlane) {
    Mat4 p;
    p.at(0, 0) = 1.0f / halfSize;
    p.at(1, 1) = 1.0f / halfSize;
    p.at(2, 2) = 2.0f / (farPlane - nearPlane);
    p.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return p;
}

inline Vector3 transformPoint(const Mat4& m, Vector3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

}  // namespace pd::render
