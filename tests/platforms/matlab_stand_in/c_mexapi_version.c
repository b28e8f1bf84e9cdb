/* The function a MEX file exports beside mexFunction so that the host can
   ask which release built it and which API it targets. The stand-in host
   never calls it; the tests load each MEX file, call it and check both
   numbers.

   Both are encoded as MATLAB encodes them: the release as hexadecimal
   digits that read as its name (R2023a, this installation's release in
   VersionInfo.xml, is 0x2023a), the API as its MATLAB version in the
   leading bytes: 0x07000000 for the API of 32-bit sizes (the _700
   operations, what mex -compatibleArrayDims builds, which defines
   MX_COMPAT_32), 0x07300000 for that of 64-bit sizes with separate complex
   data (mex -R2017b). The interleaved complex API of mex -R2018a
   (0x08000000) is not modelled: no plug-in here is built for it. */
#ifndef DLL_EXPORT_SYM
#define DLL_EXPORT_SYM
#endif

#define STAND_IN_RELEASE 0x2023a
#if defined(MX_COMPAT_32)
#define STAND_IN_TARGET_API 0x07000000
#else
#define STAND_IN_TARGET_API 0x07300000
#endif

DLL_EXPORT_SYM void mexfilerequiredapiversion(unsigned int *built_by_release, unsigned int *target_api_version);

void mexfilerequiredapiversion(unsigned int *built_by_release, unsigned int *target_api_version) {
    *built_by_release = STAND_IN_RELEASE;
    *target_api_version = STAND_IN_TARGET_API;
}
