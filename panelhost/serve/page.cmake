# Writes page_assets.inc: each file of the live page as a C++ string, so that
# the page is served from inside panelhost. Run by the build whenever a page
# file changes: cmake -DPAGE_DIR=... -DOUT=... -P page.cmake
set(entries "")
foreach(pair "/:index.html:text/html\; charset=utf-8" "/app.js:app.js:text/javascript\; charset=utf-8"
             "/draw.js:draw.js:text/javascript\; charset=utf-8" "/style.css:style.css:text/css\; charset=utf-8")
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 url)
  list(GET parts 1 file)
  list(GET parts 2 type)
  file(READ ${PAGE_DIR}/${file} text)
  if(text MATCHES "\\)PAGE\"")
    message(FATAL_ERROR "${PAGE_DIR}/${file} holds )PAGE\", which ends the C++ string it is carried in")
  endif()
  string(APPEND entries "{\"${url}\", {\"${type}\", R\"PAGE(${text})PAGE\", false}},\n")
endforeach()
file(WRITE ${OUT}.tmp "${entries}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
