// Calls FileClient.<name> with the arguments and answers what the calling page got:
// "undefined", the answer as text, or "threw <message>".
function callFile(name, args) {
  try {
    var answer = FileClient[name].apply(null, args);
    return answer === undefined ? 'undefined' : String(answer);
  } catch (e) {
    return 'threw ' + e.message;
  }
}
