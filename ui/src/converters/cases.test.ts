import { describe, expect, it } from 'vitest';
import { convertCases } from './cases';

describe('convertCases', () => {
  it.each([
    // input, UPPER, lower, camel, snake, kebab, Title
    ['myVariable_name-here', 'MYVARIABLE_NAME-HERE', 'myvariable_name-here', 'myVariableNameHere', 'my_variable_name_here', 'my-variable-name-here', 'My Variable Name Here'],
    ['hello world', 'HELLO WORLD', 'hello world', 'helloWorld', 'hello_world', 'hello-world', 'Hello World'],
    ['  HTTP server.config  ', '  HTTP SERVER.CONFIG  ', '  http server.config  ', 'httpServerConfig', 'http_server_config', 'http-server-config', 'Http Server Config'],
    ['getHTTPResponse', 'GETHTTPRESPONSE', 'gethttpresponse', 'getHttpresponse', 'get_httpresponse', 'get-httpresponse', 'Get Httpresponse'],
    ['a__b--c..d\te', 'A__B--C..D\tE', 'a__b--c..d\te', 'aBCDE', 'a_b_c_d_e', 'a-b-c-d-e', 'A B C D E'],
    // full case mapping; the lower/upper hump rule is ASCII only
    ['straße öl', 'STRASSE ÖL', 'straße öl', 'straßeÖl', 'straße_öl', 'straße-öl', 'Straße Öl'],
    ['éÉ', 'ÉÉ', 'éé', 'éé', 'éé', 'éé', 'Éé'],
    ['ßig', 'SSIG', 'ßig', 'ßig', 'ßig', 'ßig', 'SSig'],
    ['\u{10428}\u{10428} x', '\u{10400}\u{10400} X', '\u{10428}\u{10428} x', '\u{10428}\u{10428}X', '\u{10428}\u{10428}_x', '\u{10428}\u{10428}-x', '\u{10400}\u{10428} X'],
    ['_-.', '_-.', '_-.', '', '', '', ''],
  ])('%j', (input, uppercase, lowercase, camelCase, snakeCase, kebabCase, titleCase) => {
    expect(convertCases(input)).toEqual({ uppercase, lowercase, camelCase, snakeCase, kebabCase, titleCase });
  });
});
