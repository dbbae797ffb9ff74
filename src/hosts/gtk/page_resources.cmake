# Writes the GResource description of the built page: every file under PAGE_DIR, served under
# /zoralt/page/. Text files are stored compressed. Run at build time, because the bundler names
# its files after their content.
#   cmake -DPAGE_DIR=<built page> -DOUTPUT=<xml file> -P page_resources.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
list(SORT files)
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "the built page in ${PAGE_DIR} has no index.html")
endif()
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/zoralt/page\">\n")
foreach(file IN LISTS files)
  if(file MATCHES "\\.(html|js|mjs|css|json|svg|txt)$")
    string(APPEND xml "    <file compressed=\"true\">${file}</file>\n")
  else()
    string(APPEND xml "    <file>${file}</file>\n")
  endif()
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${OUTPUT}.tmp" "${xml}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
