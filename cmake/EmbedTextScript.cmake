# Writes OUTPUT: a C++ source defining kelvara::FUNCTION() over the bytes of INPUT.
# HEADER names the header (from src/) that declares the function.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace kelvara {\n\n"
    "namespace {\n\n"
    "const unsigned char Bytes[] = {\n    ${bytes}0};\n\n"
    "} // namespace\n\n"
    "std::string_view ${FUNCTION}()\n{\n"
    "    return {reinterpret_cast<const char *>(Bytes), sizeof Bytes - 1};\n}\n\n"
    "} // namespace kelvara\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
