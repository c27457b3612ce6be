# The sources held to the project's conventions (type names, include guards,
# braces, clang-format's layout): see the README's layout section.
find_package(Python3 COMPONENTS Interpreter)
find_program(CONVENTIONS_CLANG_FORMAT clang-format)
if(Python3_Interpreter_FOUND AND CONVENTIONS_CLANG_FORMAT)
  add_test(NAME source_conventions
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/support/conventions_check.py
            ${CMAKE_SOURCE_DIR} ${CONVENTIONS_CLANG_FORMAT})
else()
  add_test(NAME source_conventions COMMAND ${CMAKE_COMMAND} -E echo
    "python3 or clang-format is missing (scripts/install-deps.sh installs them)")
  set_tests_properties(source_conventions PROPERTIES WILL_FAIL TRUE)
endif()
