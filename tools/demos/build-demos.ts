console.log("demos: none yet");
