# BEDWISE_SANITIZE: OFF, ON or address (AddressSanitizer with UndefinedBehaviorSanitizer), thread
# (ThreadSanitizer). The two cannot share a build.
if(BEDWISE_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_definitions(BEDWISE_THREAD_SANITIZER=1)
elseif(BEDWISE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
