# Writes a C++ source that holds one script file as a string_view declared in HEADER:
#   cmake -DINPUT=file.js -DOUTPUT=file.cpp -DSYMBOL=name -DHEADER=path/scripts.hpp -P embed_script.cmake
file(READ "${INPUT}" content)
string(FIND "${content}" ")velmora_script\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "#include \"${HEADER}\"\n\nnamespace velmora::scripts {\nextern const std::string_view ${SYMBOL} = R\"velmora_script(${content})velmora_script\";\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
