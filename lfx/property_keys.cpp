#include "lfx/property_keys.h"

namespace {

// The property sets of the host's own keys: one for component 1, one for the downmix stage and
// one for component 3. A key is a set and a property id within it.
constexpr GUID kMultiOutSet = {0xD60C4797, 0xE405, 0x487C, {0x8C, 0x7B, 0xF8, 0x93, 0xB1, 0xA4, 0x95, 0xD5}};
constexpr GUID kStereoOutSet = {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}};
constexpr GUID kComponent3Set = {0xC68ABDF3, 0xA3D6, 0x4444, {0xB5, 0x8D, 0x8E, 0x59, 0x94, 0x22, 0xFC, 0x9A}};

}  // namespace

extern "C" {
const PROPERTYKEY PKEY_FX_PostMixEffectClsid = {
    {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}}, 2};
const PROPERTYKEY PKEY_Lfx_MultiOutEnable = {kMultiOutSet, 0};
const PROPERTYKEY PKEY_Lfx_StereoOutEnable = {kStereoOutSet, 0};
const PROPERTYKEY PKEY_Lfx_StereoOutSelect = {kStereoOutSet, 1};
const PROPERTYKEY PKEY_Lfx_StereoOutParam2 = {kStereoOutSet, 2};
const PROPERTYKEY PKEY_Lfx_StereoOutParam3 = {kStereoOutSet, 3};
const PROPERTYKEY PKEY_Lfx_StereoOutParam4 = {kStereoOutSet, 4};
const PROPERTYKEY PKEY_Lfx_StereoOutParam5 = {kStereoOutSet, 5};
const PROPERTYKEY PKEY_Lfx_Component3Enable = {kComponent3Set, 0};
const PROPERTYKEY PKEY_Lfx_Component3Param1 = {kComponent3Set, 1};
const CLSID CLSID_KnownPostMixEffect = {
    0xC79BA6D1, 0xF7B8, 0x4B87, {0xA4, 0x05, 0xED, 0x9D, 0xE2, 0x9A, 0x8B, 0x6D}};
}
