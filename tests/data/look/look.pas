{ A small Pascal unit for the look check }
unit Look;

interface

procedure Greet(const Name: string);

implementation

(* the greeting *)
procedure Greet(const Name: string);
var
  i: Integer;
begin
  for i := 1 to 3 do
    WriteLn('Hello, ', Name, ' ', i * 42);
end;

end.
