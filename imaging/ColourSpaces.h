#pragma once
// Conversions of 8-bit RGB colours into other colour spaces: the hexcone HSV model, CIE XYZ
// through sRGB linearisation (IEC 61966-2-1, D65), CIE 1976 L*a*b* and L*u*v* (epsilon 0.008856,
// linear segment 7.787 t + 16/116) and a fixed linear transform. The region forms are members of
// TQROIRGB (ColourSpaces.cpp). Scales: X, Y, Z on 0 .. 100 (or 0 .. 255 with scale255); h, s, v
// on 0 .. 255 for a full turn of hue.
//   White points: 1 selects D65, any other value D50. L*u*v* always uses the D65 chromaticity.
//   Colour space selector: only 0 (sRGB) is defined.
// The linearisation table is built once per process, thread-safely, by the first conversion
// that needs it.

#include <cstdint>

// h = -1 when v is 0.
void RGBToHSV(uint8_t r, uint8_t g, uint8_t b, double& h, double& s, double& v);
// A hue outside the six sectors is reported once and gives r = g = b = v.
void HSVToRGB(double h, double s, double v, double& r, double& g, double& b);
// 100 * the linear-light value of c / 255.
double LinearizeSRGB(uint8_t c);
// False, outputs untouched, for a space other than 0.
bool RGBToXYZ(uint8_t r, uint8_t g, uint8_t b, double& X, double& Y, double& Z, int space,
              bool scale255);
// Not clamped.
void XYZToRGB(double X, double Y, double Z, double& R, double& G, double& B);
// scale255: L * 2.55, a and b mapped from -150 .. 150 onto 0 .. 255.
void XYZToLab(double X, double Y, double Z, double& L, double& a, double& b, int whitePoint,
              bool scale255);
// Always with the D65 white.
void LabToXYZ(double L, double a, double b, double& X, double& Y, double& Z);
// False, outputs untouched, for a space other than 0.
bool RGBToLab(uint8_t r, uint8_t g, uint8_t b, double& L, double& A, double& B, int space,
              int whitePoint, bool scale255);
void XYZToLuv(double X, double Y, double Z, double& L, double& u, double& v);
// L = 0 gives (0, 0, 0).
void LuvToXYZ(double L, double u, double v, double& X, double& Y, double& Z);
void RGBToLuv(uint8_t r, uint8_t g, uint8_t b, double& L, double& u, double& v);
// which 0: D50, 1: D65, on the 0 .. 1 scale; other values leave the outputs untouched.
void GetWhitePoint(double& Xn, double& Yn, double& Zn, int which);
// t becomes f(t) of the L*a*b* conversion.
void LabTransfer(double& t);
// CIE lightness of the relative luminance y (0 .. 1).
double LightnessFromY(double y);
void RGBLinearTransform(uint8_t r, uint8_t g, uint8_t b, double& o0, double& o1, double& o2);
